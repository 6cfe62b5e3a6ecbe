/*
 * Maps each drive kind to its stored text and back; the reverse lookup compares against the
 * forward mapping, so a kind missing from allDriveKinds could be written but not read back.
 */
#include "DriveKit/model/DriveKind.h"

namespace DriveKit {

std::string_view driveKindRawValue(DriveKind kind)
{
    switch (kind) {
    case DriveKind::internalSSD: return "internalSSD";
    case DriveKind::thunderbolt: return "thunderbolt";
    case DriveKind::usb: return "usb";
    case DriveKind::sdCard: return "sdCard";
    case DriveKind::other: return "other";
    }
    return "other";
}

std::optional<DriveKind> driveKindFromRawValue(std::string_view text)
{
    for (const DriveKind kind : allDriveKinds) {
        if (driveKindRawValue(kind) == text) return kind;
    }
    return std::nullopt;
}

} // namespace DriveKit
