#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace DriveKit {

// How a drive is attached.
enum class Transport { internalNVMe, externalNVMe, usb, sdCard, other };

// "Internal NVMe", "Thunderbolt/USB4 NVMe", "USB", "SD card", "Other".
std::string_view transportRawValue(Transport transport);
// The case whose raw value is exactly the text (case-sensitive).
std::optional<Transport> transportFromRawValue(std::string_view rawValue);
// How the drive is attached, in the user's language.
std::string transportLabel(Transport transport);

} // namespace DriveKit
