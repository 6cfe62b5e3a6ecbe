#pragma once

#include "Pelloran/rules/scan/SavedScan.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace Pelloran {

// The saved scans as the file scans.json in the data folder, written whole,
// compact and atomically. The scans are read one by one: an entry that does
// not decode is left out, and a file that held one (or could not be read at
// all) is moved aside as it was before anything is written in its place.
class ScanLogFile {
public:
    explicit ScanLogFile(std::filesystem::path path);
    static std::filesystem::path defaultPath();

    SavedScans load();
    // False when the file could not be written (or an unreadable one could not be moved aside).
    bool save(const SavedScans& saved);

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
    bool writable_ = true;
};

// The last surface scan of each drive, in memory, mirrored to scans.json.
// Main thread only.
class ScanLog {
public:
    using ObserverId = std::uint64_t;

    // Without a file the log lives in memory alone (under tests).
    explicit ScanLog(std::shared_ptr<ScanLogFile> file);
    // The one log of the process; in memory alone under tests.
    static std::shared_ptr<ScanLog> shared();

    const SavedScans& saved() const { return saved_; }
    // Applies the replace rule; when the scans changed, tells the observers and writes the file.
    void record(const SavedScan& scan);
    // The drive's scan, among the drives listed now (SavedScans::lastScan).
    std::optional<SavedScan> lastScan(const DriveSummary& drive, const std::vector<DriveSummary>& listed) const
    {
        return saved_.lastScan(drive, listed);
    }
    // Forgets every scan ("Delete all").
    void clear();

    ObserverId observe(std::function<void()> changed);
    void unobserve(ObserverId id);

private:
    void set(SavedScans saved);

    std::shared_ptr<ScanLogFile> file_;
    SavedScans saved_;
    std::map<ObserverId, std::function<void()>> observers_;
    ObserverId nextObserver_ = 1;
};

} // namespace Pelloran
