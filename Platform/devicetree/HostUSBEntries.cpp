/*
 * Turns the sysfs folder of one USB device into a registry entry, setting a property only for an
 * attribute that could be read and parsed. A key made of the folder, bus number and device number
 * finds an entry already added, before the remaining attributes are read, and is also what the
 * entry's id is hashed from.
 */
#include "Platform/devicetree/HostUSBEntries.h"

#include "Platform/devicetree/DeviceText.h"
#include "Platform/devicetree/RegistryNames.h"
#include "Platform/devicetree/SysfsValues.h"
#include "Platform/devicetree/UsbLocation.h"

namespace Platform::HostUSBEntries {

namespace fs = std::filesystem;

DeviceEntry::ID addDevice(HostTreeEntries& entries, const fs::path& folder)
{
    const auto busNumber = SysfsValues::readText(folder / "busnum").value_or("");
    const auto deviceNumber = SysfsValues::readText(folder / "devnum").value_or("");
    // The device number changes whenever the device is attached again, so the id does too.
    const std::string key = "usb:" + folder.string() + ":" + busNumber + ":" + deviceNumber;
    if (const auto found = entries.shared(key)) return *found;
    auto device = HostTreeEntries::make(key, RegistryClass::usbHostDevice, {RegistryClass::service}, {});
    auto& properties = device.properties;
    // Reads an id file as hexadecimal and keeps only values that fit 16 bits: "00ff" gives 255,
    // while "10000" is dropped and the property stays unset.
    const auto id16 = [&](const char* file) -> std::optional<std::uint64_t> {
        const auto value = SysfsValues::hexadecimal(SysfsValues::readText(folder / file).value_or(""));
        if (value && *value <= 0xFFFF) return value;
        return std::nullopt;
    };
    if (const auto vendor = id16("idVendor")) properties[std::string(RegistryKey::idVendor)] = *vendor;
    if (const auto product = id16("idProduct")) properties[std::string(RegistryKey::idProduct)] = *product;
    if (const auto speed = SysfsValues::usbBitsPerSecond(SysfsValues::readText(folder / "speed").value_or(""))) {
        properties[std::string(RegistryKey::usbLinkSpeed)] = *speed;
    }
    if (const auto location = UsbLocation::fromDeviceName(folder.filename().string())) {
        // A location id of 0 is left out, so a reader sees a missing key instead of a zero
        // position.
        if (const auto id = location->locationID(); id != 0) properties[std::string(RegistryKey::locationID)] = id;
    }
    if (auto name = nonEmptyDeviceText(SysfsValues::readText(folder / "product"))) {
        properties[std::string(RegistryKey::usbProductName)] = *name;
    }
    if (auto name = nonEmptyDeviceText(SysfsValues::readText(folder / "manufacturer"))) {
        properties[std::string(RegistryKey::usbVendorName)] = *name;
    }
    // This must use the same key as the lookup above, or the next disk below this device would add
    // it a second time.
    return entries.addShared(key, std::move(device));
}

} // namespace Platform::HostUSBEntries
