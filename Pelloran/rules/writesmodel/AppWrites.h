#pragma once

#include "DriveKit/writes/Calendar.h"
#include "DriveKit/writes/ProcessWrites.h"
#include "DriveKit/writes/WriteHistory.h"
#include "DriveKit/writes/WriteInterval.h"
#include "DriveKit/writes/WriteLedger.h"
#include "DriveKit/writes/WriteSample.h"
#include "Pelloran/rules/writesmodel/AppWritesFiles.h"
#include "Support/Clock.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace Platform {
class ProgramLocations;
}

namespace Pelloran {

// The application's record of which programs write to the drive. Every 30 s
// it asks the writes service for every process's counter, adds the drive's
// own bytes-written counter, turns the difference from the sample before
// into an interval of bytes by owner and files it into the 10-minute slots
// of its history. At the first sample of each new calendar hour, and when the
// application quits, the history is compacted and saved.
//
// It lives on one thread (the main thread): every member is called there and
// the snapshot callback must answer there. Observers hear of `state`,
// `history` and `latest` only when their value changed.
class AppWrites {
public:
    enum class State { unavailable, starting, counting, helperFailed };
    enum class Field { state, history, latest };
    using Observer = std::function<void(Field)>;
    using ObserverId = std::uint64_t;

    // Asks for every process's counter; `reply` gets the list, or nothing
    // when none could be had, later, on the sampler's thread.
    using SnapshotReply = std::function<void(std::optional<std::vector<DriveKit::ProcessWrites>>)>;
    using Snapshot = std::function<void(SnapshotReply reply)>;
    // The drive's own cumulative bytes-written counter, when it can be read.
    using SystemCounters = std::function<std::optional<std::uint64_t>()>;

    static constexpr std::chrono::seconds samplePeriod{30};
    // "Writing now" is measured over the last interval only while it is this recent.
    static constexpr std::chrono::seconds freshFor = 2 * samplePeriod;

    struct Services {
        Support::Clock* clock = nullptr;
        Support::Scheduler* scheduler = nullptr; // its tasks run on the sampler's thread
        std::shared_ptr<const DriveKit::Calendar> calendar;
        std::shared_ptr<const Platform::ProgramLocations> locations;
        std::function<int()> keepDays; // days of history to keep, read at each sample
    };

    // Without sampling the state is `unavailable` for good and nothing is
    // read. With sampling it is `starting`, with the history of the files
    // when there are any.
    AppWrites(Services services, std::optional<AppWritesFiles> files, bool sampling);
    // A record that shows a history made elsewhere (a render run's sample
    // day, or this computer's stored history read as it is) and is never
    // started: `counting` from its latest interval, else `starting`. It has
    // no files, so nothing it holds is ever saved.
    AppWrites(Services services, DriveKit::WriteHistory shown, std::optional<DriveKit::WriteInterval> latest);
    ~AppWrites();
    AppWrites(const AppWrites&) = delete;
    AppWrites& operator=(const AppWrites&) = delete;

    // Starts the sampling loop, once: the first sample at once, then one 30 s
    // after each answer. Nothing while unavailable or already started.
    void start(Snapshot snapshot, SystemCounters systemCounters);

    // Files one sample (the loop's own step; tests drive it directly).
    void record(const DriveKit::WriteSample& sample, int keepDays);
    // Compacts and saves: the days file first when the days changed since
    // they were last saved, then the slots file. A failure is logged and the
    // next save tries again.
    void save(Support::Date now, int keepDays);
    // Forgets the history held in memory (its files are already gone):
    // sampling goes on and the next interval starts a new history, and files
    // that came from a newer version may be written again.
    void forgetHistory();

    State state() const { return state_; }
    const DriveKit::WriteHistory& history() const { return history_; }
    const std::optional<DriveKit::WriteInterval>& latest() const { return latest_; }
    // The last interval while it still says how fast programs write now:
    // none once it ended more than two sampling periods before `now`.
    std::optional<DriveKit::WriteInterval> latestAt(Support::Date now) const;
    const std::optional<AppWritesFiles>& files() const { return files_; }
    bool slotsWritable() const { return slotsWritable_; }
    bool daysWritable() const { return daysWritable_; }
    const DriveKit::Calendar& calendar() const { return *services_.calendar; }

    ObserverId observe(Observer observer);
    void removeObserver(ObserverId id);

private:
    void turn();
    void answered(std::optional<std::vector<DriveKit::ProcessWrites>> processes);
    void setState(State state);
    void setHistory(DriveKit::WriteHistory history);
    void setLatest(std::optional<DriveKit::WriteInterval> latest);
    void changed(Field field);

    Services services_;
    std::optional<AppWritesFiles> files_;
    State state_;
    DriveKit::WriteHistory history_;
    std::optional<DriveKit::WriteInterval> latest_;
    DriveKit::WriteLedger ledger_;
    bool slotsWritable_ = true;
    bool daysWritable_ = true;
    // The days changed since the days file was last written.
    bool daysUnsaved_ = false;
    std::optional<Support::Date> hourSeen_;
    Snapshot snapshot_;
    SystemCounters systemCounters_;
    bool looping_ = false;
    std::optional<Support::Scheduler::TaskId> next_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
    std::map<ObserverId, Observer> observers_;
    ObserverId nextObserver_ = 1;
};

} // namespace Pelloran
