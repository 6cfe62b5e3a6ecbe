#pragma once

#include "DriveKit/scan/Result.h"
#include "Pelloran/rules/model/DriveSummary.h"
#include "Pelloran/rules/model/SameDrive.h"
#include "Support/IsoDate.h"
#include "Support/Result.h"

#include <nlohmann/json_fwd.hpp>

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace Pelloran {

// One saved surface scan of a drive: the last scan worth keeping, kept
// across launches so the drive's pages, its report and its share card can
// recall it.
struct SavedScan {
    std::string driveKey;                 // the key it is filed under (fileKey when it ended)
    std::optional<std::string> serial;    // the drive's id when that differs from its BSD name
    std::optional<std::string> signature; // the drive's USB signature, when it has one
    std::optional<std::string> place;     // the row it was listed as (its list key); absent in older files
    std::string driveName;                // its display name when the scan ended
    std::string model;                    // its model
    Support::Date date;                   // when the scan ended
    DriveKit::SurfaceScan::Result result; // the outcome with its map

    // The most regions a stored map may hold; a stored map beyond it is
    // refused before anything is sized from it.
    static constexpr std::size_t maxStoredRegions = 65536;

    // The key a drive's scan is filed under, one per drive: its serial when
    // no other listed row reports it, else its known key and its row (a USB
    // signature names an enclosure model and size, not a drive: two drives
    // in identical enclosures never share a scan). `listed`: the drives
    // listed now, the drive among them.
    static std::string fileKey(const DriveSummary& drive, const std::vector<DriveSummary>& listed);
    // The scan the store records for a drive when a scan ends.
    static SavedScan of(const DriveSummary& drive, const std::vector<DriveSummary>& listed, Support::Date date,
                        DriveKit::SurfaceScan::Result result);
    // What the scan keeps of its drive, for SameDrive. A scan kept before
    // scans kept their place and filed under neither a serial nor a
    // signature was filed under its row.
    SameDrive::Mark mark() const;

    // The scan covered everything it planned.
    bool isFinished() const;

    // {"driveKey", "serial"?, "signature"?, "place"?, "driveName", "model", "date", "result"}
    nlohmann::json toJson() const;
    // Strict. A map whose state and speed lists differ in length, or that
    // holds more than maxStoredRegions regions, is refused before it is read.
    static Support::Result<SavedScan, std::string> fromJson(const nlohmann::json& json);

    bool operator==(const SavedScan&) const = default;
};

struct DecodedSavedScans;

// Every drive's saved scan, by drive key.
struct SavedScans {
    static constexpr std::size_t maxDrives = 16;

    std::map<std::string, SavedScan> byDrive;

    // The dictionary after a new scan: it replaces the drive key's scan,
    // except that an unfinished scan that found nothing slow or unreadable
    // never replaces a finished one; beyond 16 drives only the 16 newest stay.
    static std::map<std::string, SavedScan> merging(const SavedScan& scan, std::map<std::string, SavedScan> byDrive);

    // The drive's scan: the newest whose drive the drive is (SameDrive),
    // among the drives listed now (`listed`, the drive among them).
    std::optional<SavedScan> lastScan(const DriveSummary& drive, const std::vector<DriveSummary>& listed) const;

    // {"byDrive": {"<key>": {…}, …}}
    nlohmann::json toJson() const;

    // Fails only when the document is not an object with a "byDrive" object.
    static Support::Result<DecodedSavedScans, std::string> decode(const nlohmann::json& json);

    bool operator==(const SavedScans&) const = default;
};

// What reading a stored document gave: the scans that decoded, and how many
// entries did not (each is left out, never the whole list).
struct DecodedSavedScans {
    SavedScans scans;
    std::size_t dropped = 0;
    std::string firstProblem;
};

} // namespace Pelloran
