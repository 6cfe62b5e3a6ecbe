/*
 * Turns one stacked block device into a layer entry whose parents are the media passed in builtOn.
 * Its name and kind are optional: a sysfs text that cannot be read just leaves its property out.
 */
#include "Platform/devicetree/HostMapperEntries.h"

#include "Platform/devicetree/DeviceText.h"
#include "Platform/devicetree/RegistryNames.h"
#include "Platform/devicetree/SysfsValues.h"

namespace Platform::HostMapperEntries {

DeviceEntry::ID addLayer(HostTreeEntries& entries, const HostBlockLayout::Device& layer,
                         std::vector<DeviceEntry::ID> builtOn)
{
    auto mapper = HostTreeEntries::make("layer:" + layer.name + ":" + layer.sequence, RegistryClass::layer,
                                        {RegistryClass::service}, std::move(builtOn));
    if (auto name = nonEmptyDeviceText(SysfsValues::readText(layer.folder / "dm" / "name"))) {
        mapper.properties["Mapper Name"] = *name;
    }
    if (auto uuid = SysfsValues::readText(layer.folder / "dm" / "uuid")) {
        // "CRYPT-LUKS2-ab12" gives the kind "CRYPT". A uuid without a dash, or with nothing before
        // it, gives no kind.
        const auto dash = uuid->find('-');
        if (dash != std::string::npos && dash > 0) mapper.properties["Mapper Kind"] = plainDeviceText(uuid->substr(0, dash));
    }
    return entries.add(std::move(mapper));
}

} // namespace Platform::HostMapperEntries
