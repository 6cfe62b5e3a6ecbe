#pragma once

#include "Pelloran/rules/model/DriveSummary.h"
#include "Pelloran/rules/model/Reading.h"

#include <QtGui/QImage>

#include <filesystem>
#include <optional>
#include <vector>

namespace Pelloran {

class SnapshotFolder;
class SnapshotStage;
struct HealthEntry;

// The five pictures of the store listing, from this computer's drives read
// now and the history this copy of the application has recorded:
// store-1-health, store-2-external, store-3-forecast, store-4-menubar (dark)
// and store-5-light.
struct StoreShots {
    // Writes the five into the folder, reading the drives through the
    // stage's machine and the history from `readingsFile`.
    static void run(SnapshotStage& stage, SnapshotFolder& folder, const std::filesystem::path& readingsFile);

    // The drive of the second shot: the first Thunderbolt drive outside a
    // RAID set, else the first Thunderbolt drive, else the first drive that
    // is neither the computer's own nor inside it, else none.
    static std::optional<DriveSummary> externalDrive(const std::vector<DriveSummary>& drives);
    // The computer's own drive: the first internal SSD, else the disk
    // holding the system, else the first disk inside the computer; none
    // without any.
    static std::optional<DriveSummary> internalDrive(const std::vector<DriveSummary>& drives);

    // The readings of readings.json, read without touching the file: an
    // empty list when it is missing, too large or cannot be decoded.
    static std::vector<Reading> storedReadings(const std::filesystem::path& readingsFile);

    // The main window for the drive on a page, as a floating window: its
    // corners rounded, a faint inner border and a deep shadow drawn by the caller.
    static QImage framedWindow(SnapshotStage& stage, const std::optional<DriveSummary>& drive, int page);
};

} // namespace Pelloran
