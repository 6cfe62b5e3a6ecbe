#pragma once

#include "Pelloran/rules/model/DriveSummary.h"
#include "Pelloran/rules/model/Reading.h"
#include "Pelloran/rules/model/ReadingsFile.h"
#include "Pelloran/rules/model/SystemStats.h"
#include "Support/IsoDate.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Pelloran {

// The stored history: the one list of readings the application holds, and
// readings.json behind it. Everything that shows or changes the history goes
// through it, so there is never a second copy to fall out of step (emptying
// it empties what every reader sees, and what the next write saves).
//
// The list is read from the file while it is empty: at the first round, and
// again later, so a file that becomes readable is picked up. A round appends
// and prunes in memory; the file is written only when the list changed. What
// the file held is never lost: a file that could not be read is moved aside
// before anything is written in its place, and so is a file whose skipped
// elements the new file would drop.
//
// A large history is read and written away from the owner's thread:
// `ReadingsFile::load` of `file()` on a worker, handed back with `adopt`; and
// the job `beginSave` gives, which writes the list as it stands while the
// owner leaves it alone (no round until `finishSave`). Everything else is
// called on the owner's thread. `record` does a whole round in place.
class ReadingHistory {
public:
    // An empty `file` keeps the list in memory only.
    explicit ReadingHistory(std::filesystem::path file);
    ReadingHistory(const ReadingHistory&) = delete;
    ReadingHistory& operator=(const ReadingHistory&) = delete;

    const std::vector<Reading>& readings() const { return *list_; }
    const std::filesystem::path& file() const { return file_; }
    // Raised by every change of the list (loaded, appended, pruned, replaced,
    // deleted), so the owner can tell whoever shows it.
    std::uint64_t version() const { return version_; }

    // ---- Reading the file.
    // True while the list is empty and there is a file to read it from.
    bool needsLoad() const;
    // Reads the file into the empty list, here and now.
    void load(Support::Date now);
    // A load made elsewhere: `ticket` is taken before it starts; the result
    // becomes the list when the list is still empty and nothing was deleted
    // since. True when it was taken.
    std::uint64_t loadTicket() const { return deletions_; }
    bool adopt(ReadingsFile::Loaded loaded, std::uint64_t ticket);

    // ---- Rounds.
    // Reading::hourlyRound on the list, in place. True when readings were
    // added or removed, so the file is due to be written.
    bool appendHourly(const std::vector<DriveSummary>& drives, std::int64_t keepDays,
                      const std::optional<SystemStats>& system, Support::Date now);
    // One whole round here and now: reads the file while the list is empty,
    // appends, prunes and writes the file when the list changed. True when it
    // changed.
    bool record(const std::vector<DriveSummary>& drives, std::int64_t keepDays,
                const std::optional<SystemStats>& system, Support::Date now);

    // ---- Writing the file.
    // The write of the list as it stands, to run on any thread, or nothing
    // when there is no file or the file in place could not be moved aside
    // first (the next change tries again). Until `finishSave` the list is
    // saving: the owner runs no round. A write that fails is tried again at
    // the next change; the list stays in memory either way.
    std::optional<std::function<void()>> beginSave(Support::Date now);
    void finishSave();
    bool isSaving() const { return saving_ != nullptr; }

    // ---- Replacing and deleting.
    // The list becomes `readings`; the file is not touched.
    void replace(std::vector<Reading> readings);
    // "Delete all": empties the list and removes the file. A write still
    // under way is called off and never puts the file back.
    void deleteAll();

private:
    struct Saving;

    std::filesystem::path file_;
    // The list, shared only with a write under way; changed in place only
    // while no write holds it.
    std::shared_ptr<std::vector<Reading>> list_;
    std::optional<std::string> setAsideFirst_; // the file in place must be moved aside before writing
    std::shared_ptr<Saving> saving_;
    std::uint64_t version_ = 0;
    std::uint64_t deletions_ = 0;
};

} // namespace Pelloran
