#pragma once

#include <libusb-1.0/libusb.h>

#include <cstdint>
#include <optional>
#include <string>

// Where the host's USB devices sit, as discovery numbers them, and what libusb
// and sysfs call them.
namespace Platform::HostUSBLocations {

// "2-1.4.3" from the location id: the bus in bits 48-55, a port per byte
// below; none for an id that names no port path.
std::optional<std::string> sysfsDeviceName(std::int64_t locationID);
// The location id of a libusb device; 0 for a root hub.
std::int64_t locationOf(libusb_device* device);
// Whether any setting of the device's configuration is a mass-storage interface.
bool hasMassStorageInterface(libusb_device* device);

} // namespace Platform::HostUSBLocations
