#pragma once

#include "Pelloran/rules/model/DriveSummary.h"
#include "Pelloran/rules/model/Reading.h"

#include <cstddef>
#include <filesystem>
#include <functional>
#include <vector>

namespace Pelloran {

// What the Settings page reads from and asks of the drive store. The store
// tells of changes through the callback it is given.
class SettingsStore {
public:
    virtual ~SettingsStore() = default;

    // Every current drive, hidden ones included, in the store's order.
    virtual std::vector<DriveSummary> allDrives() const = 0;
    // The remembered drives: what each drive was listed as before (the
    // Drives tab shows a drive again under every key it was hidden under).
    virtual std::vector<DriveSummary> knownRecords() const { return {}; }
    virtual const std::vector<Reading>& readings() const = 0;
    // How many USB drives the user has handed over.
    virtual std::size_t approvedUSBCount() const = 0;
    virtual void forgetApprovedUSBDrives() = 0;

    // The files "Delete all" removes: the readings file, and the files of
    // the history of bytes written per app.
    virtual std::filesystem::path readingsFile() const = 0;
    virtual std::vector<std::filesystem::path> writesFiles() const = 0;
    // Forget the readings, or the writes history, held in memory (called
    // only once their files are gone). The readings are emptied through the
    // one list the application keeps, so no copy of them is written back.
    virtual void clearReadings() = 0;
    virtual void clearWritesHistory() = 0;

    virtual void setOnChange(std::function<void()> changed) = 0;
};

} // namespace Pelloran
