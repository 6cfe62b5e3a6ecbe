/*
 * Builds the PCI function and NVMe controller entries that disks hang from, and tests sysfs paths
 * for removable ports. Both builders use the sysfs folder as key and ask HostTreeEntries for an
 * existing entry first, so disks below the same folder share it. Link facts are read only when a
 * function's entry is first made.
 */
#include "Platform/devicetree/HostPCIEntries.h"

#include "Platform/devicetree/HostThunderbolt.h"
#include "Platform/devicetree/RegistryNames.h"
#include "Platform/devicetree/SysfsValues.h"

#include <cctype>

namespace Platform::HostPCIEntries {

namespace fs = std::filesystem;

bool isAddress(std::string_view name)
{
    // dddd:bb:dd.f
    if (name.size() != 12 || name[4] != ':' || name[7] != ':' || name[10] != '.') return false;
    // The length check above keeps these fixed positions in range. The cast matters because
    // isxdigit is undefined for a negative char.
    for (std::size_t i : {0u, 1u, 2u, 3u, 5u, 6u, 8u, 9u, 11u}) {
        if (!std::isxdigit(static_cast<unsigned char>(name[i]))) return false;
    }
    return true;
}

bool isBehindRemovablePort(const fs::path& function)
{
    // Tests the function itself, then climbs while folder names are PCI addresses. From
    // pci0000:00/0000:00:1c.0/0000:3d:00.0 it tests the last two and stops at pci0000:00, which is
    // too short to be an address.
    for (auto at = function; isAddress(at.filename().string()); at = at.parent_path()) {
        if (SysfsValues::readText(at / "removable") == "removable") return true;
    }
    return false;
}

DeviceEntry::ID addFunction(HostTreeEntries& entries, const fs::path& folder, std::optional<std::uint32_t> tunnelDomain)
{
    const std::string key = "pci:" + folder.string();
    // The first call settles the entry: a tunnelDomain passed later for the same folder is
    // ignored.
    if (const auto found = entries.shared(key)) return *found;
    auto function = HostTreeEntries::make(key, RegistryClass::pciDevice, {RegistryClass::service}, {});
    auto& properties = function.properties;
    const auto speed = [&](const char* file) {
        return SysfsValues::pcieSpeedCode(SysfsValues::readText(folder / file).value_or(""));
    };
    const auto width = [&](const char* file) -> std::optional<std::uint64_t> {
        const auto lanes = SysfsValues::decimal(SysfsValues::readText(folder / file).value_or(""));
        if (lanes && *lanes >= 1 && *lanes <= 32) return lanes;
        return std::nullopt;
    };
    const auto currentSpeed = speed("current_link_speed");
    const auto currentWidth = width("current_link_width");
    // Speed and width are stored only as a pair, so a reader finding one also finds the other. A
    // width outside 1 to 32 counts as unknown and drops both; the maximum pair below is judged
    // separately.
    if (currentSpeed && currentWidth) {
        properties[std::string(RegistryKey::pcieLinkSpeedCode)] = *currentSpeed;
        properties[std::string(RegistryKey::pcieLinkWidth)] = *currentWidth;
    }
    const auto maxSpeed = speed("max_link_speed");
    const auto maxWidth = width("max_link_width");
    if (maxSpeed && maxWidth) {
        properties[std::string(RegistryKey::pcieMaxLinkSpeedCode)] = *maxSpeed;
        properties[std::string(RegistryKey::pcieMaxLinkWidth)] = *maxWidth;
    }
    if (tunnelDomain) properties[std::string(RegistryKey::acioParent)] = HostThunderbolt::phandleValue(*tunnelDomain);
    return entries.addShared(key, std::move(function));
}

DeviceEntry::ID addNVMeController(HostTreeEntries& entries, const fs::path& folder, std::optional<DeviceEntry::ID> parent)
{
    const std::string key = "nvme:" + folder.string();
    if (const auto found = entries.shared(key)) return *found;
    std::vector<DeviceEntry::ID> parents;
    // Without a parent the controller is added with an empty parent list.
    if (parent) parents.push_back(*parent);
    auto controller = HostTreeEntries::make(key, RegistryClass::nvmeController, {RegistryClass::service}, parents);
    controller.properties[std::string(RegistryKey::nvmeSMARTCapable)] = true;
    return entries.addShared(key, std::move(controller));
}

} // namespace Platform::HostPCIEntries
