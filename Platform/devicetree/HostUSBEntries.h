#pragma once

#include "Platform/devicetree/HostTreeEntries.h"

#include <filesystem>

// USB devices in the host's tree. Internal to the host backend.
namespace Platform::HostUSBEntries {

// The USB device (the enclosure, the stick) nearest above a disk: vendor and
// product ids, names, link speed in bit/s and a location id from its bus and
// ports (UsbLocation). Added once however many disks lie below it; a device
// attached again gets a new entry id.
DeviceEntry::ID addDevice(HostTreeEntries& entries, const std::filesystem::path& folder);

} // namespace Platform::HostUSBEntries
