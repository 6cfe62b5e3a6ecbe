#pragma once

#include "DriveKit/scan/Result.h"
#include "Support/IsoDate.h"

#include <optional>
#include <string>

namespace Pelloran {

// One saved surface scan of a drive: the last finished scan, kept across
// launches so the drive's pages can recall it.
struct SavedScan {
    std::string driveKey;                 // the key it is filed under: the drive's first candidate key when it ended
    std::optional<std::string> serial;    // the drive's id when that differs from its BSD name
    std::optional<std::string> signature; // the drive's USB signature, when it has one
    std::string driveName;                // its display name when the scan ended
    std::string model;                    // its model
    Support::Date date;                   // when the scan ended
    DriveKit::SurfaceScan::Result result; // the outcome with its map

    bool operator==(const SavedScan&) const = default;
};

} // namespace Pelloran
