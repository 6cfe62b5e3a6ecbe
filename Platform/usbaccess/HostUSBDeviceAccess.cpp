/*
 * Works out whether this process may use a USB device by turning its location into a usbfs node
 * path and asking the kernel about that path. nodeOf compares the location of each sysfs device
 * folder and reads the matching one's bus and device numbers; mayOpen then checks the node.
 * Nothing is kept between calls, so a replugged device gets a fresh answer.
 */
#include "Platform/usbaccess/USBDeviceAccess.h"

#include "Platform/devicetree/SysfsValues.h"
#include "Platform/devicetree/UsbLocation.h"

#include <unistd.h>

#include <cstdio>

namespace Platform {

HostUSBDeviceAccess::HostUSBDeviceAccess(std::filesystem::path devices, std::filesystem::path nodes)
    : devices_(std::move(devices)), nodes_(std::move(nodes))
{
}

std::optional<std::filesystem::path> HostUSBDeviceAccess::nodeOf(std::int64_t locationID) const
{
    if (locationID == 0) return std::nullopt;
    for (const auto& name : SysfsValues::folderNames(devices_)) {
        const auto location = UsbLocation::fromDeviceName(name);
        if (!location || location->locationID() != locationID) continue;
        const auto folder = devices_ / name;
        const auto bus = SysfsValues::decimal(SysfsValues::readText(folder / "busnum").value_or(""));
        const auto device = SysfsValues::decimal(SysfsValues::readText(folder / "devnum").value_or(""));
        // usbfs numbers both from 1 to 255, in three digits.
        if (!bus || !device || *bus < 1 || *bus > 255 || *device < 1 || *device > 255) return std::nullopt;
        char busName[8];
        char deviceName[8];
        // Bus 1 and device 12 give 001/012; the range check above keeps each name at three digits,
        // well inside its buffer.
        std::snprintf(busName, sizeof busName, "%03u", static_cast<unsigned>(*bus));
        std::snprintf(deviceName, sizeof deviceName, "%03u", static_cast<unsigned>(*device));
        return nodes_ / busName / deviceName;
    }
    return std::nullopt;
}

bool HostUSBDeviceAccess::mayOpen(std::int64_t locationID) const
{
    const auto node = nodeOf(locationID);
    return node && ::access(node->c_str(), R_OK | W_OK) == 0;
}

} // namespace Platform
