#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace DriveKit {

// How the application groups a drive by its attachment, in this order:
// internalSSD is the machine's own SSD, thunderbolt an NVMe SSD on
// Thunderbolt, sdCard a card in the built-in reader, other any other
// external drive.
enum class DriveKind { internalSSD, thunderbolt, usb, sdCard, other };

inline constexpr std::array<DriveKind, 5> allDriveKinds{DriveKind::internalSSD, DriveKind::thunderbolt,
                                                        DriveKind::usb, DriveKind::sdCard, DriveKind::other};

// The fixed text stored records carry: the case name ("internalSSD", …).
std::string_view driveKindRawValue(DriveKind kind);
// The kind whose raw value equals the text exactly; case matters.
std::optional<DriveKind> driveKindFromRawValue(std::string_view text);

} // namespace DriveKit
