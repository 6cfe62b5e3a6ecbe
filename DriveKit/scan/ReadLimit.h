#pragma once

#include "Platform/blockdevice/BlockDevices.h"

#include <cstdint>
#include <optional>
#include <string_view>

// The largest read the system itself makes on a disk. The app reads it while
// the drive is still the system's and passes it to the scan, which then does
// not try chunks larger than that.
namespace DriveKit::ReadLimit {

// In bytes; nothing for an unknown disk, a missing figure or one below 1.
std::optional<std::int64_t> maxBytes(const Platform::BlockDevices& devices, std::string_view bsdName);

} // namespace DriveKit::ReadLimit
