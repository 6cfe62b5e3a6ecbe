#pragma once

#include "DriveKit/smart/SelfTest.h"
#include "Pelloran/rules/model/DriveSummary.h"
#include "Pelloran/rules/model/SameDrive.h"
#include "Support/Clock.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Platform {
class SMARTClients;
}

namespace Pelloran {

// Starts a drive's own SMART self-test and follows it to its result: the
// test running on each drive, the last result until the user closes it, a
// failure text beside the test buttons and the drive's announced test
// durations, all keyed by the drive's run key (its USB key, else its id).
// Nothing is saved; the drive's own log keeps the results.
//
// It lives on the main thread and every member is called there. The drive
// is reached only through the hooks, whose blocking calls run on `detached`
// work and come back to the main thread; the pauses between readings go
// through the scheduler, whose tasks must run on the main thread too.
class SelfTestRunner {
public:
    using Kind = DriveKit::SelfTest::Kind;
    using Outcome = DriveKit::SelfTest::Outcome;

    // A test the runner follows.
    struct Run {
        std::optional<Kind> kind;            // none for a test found already running
        int percentDone = 0;                 // as last read from the drive; 0 just after the start
        std::optional<int> estimateMinutes;  // the drive's announced duration of this kind of test

        // "Short test · 40%", "Extended test · 12%", "Self-test · 60%".
        std::string label() const;
        // "about 45 min left"; none without an estimate.
        std::optional<std::string> remainingText() const;
        bool operator==(const Run&) const = default;
    };

    // The result of a test that ended while the runner followed it.
    struct Finished {
        std::optional<Kind> kind;
        Outcome outcome = Outcome::unknown; // never inProgress
        int percentDone = 0;                // the run's last progress seen while it ran
        // Bytes per logical sector from the drive's IDENTIFY, read after a
        // failed read test to place the failing block (none: not read).
        std::optional<std::int64_t> logicalSectorSize;
        // The drive's newest log entry as read when a read test failed: the
        // drive's summary brings it only after the refresh that follows.
        std::optional<DriveKit::SelfTest::Entry> loggedEntry;
        bool operator==(const Finished&) const = default;
    };

    struct Estimates {
        std::optional<int> shortMinutes;
        std::optional<int> extendedMinutes;
        bool operator==(const Estimates&) const = default;
    };

    // What a drive answered to the command that starts a test.
    enum class StartAnswer {
        started,
        refused,         // the drive did not take it, or could not be reached
        needsPermission, // this user may not send the drive commands
    };

    // How the runner reaches drives. The functions block.
    struct Drive {
        // The drive's self-test state from its SMART data; none when it cannot be read.
        std::function<std::optional<DriveKit::SelfTest::Progress>(const std::string& bsdName)> progress;
        // Asks the drive to begin a test.
        std::function<StartAnswer(Kind, const std::string& bsdName)> start;
        // Where the drive's self-test log stands; none when it cannot be read.
        std::function<std::optional<DriveKit::SelfTest::LogMark>(const std::string& bsdName)> logMark;
        // The drive's self-test log, newest first; empty when it cannot be read.
        std::function<std::vector<DriveKit::SelfTest::Entry>(const std::string& bsdName)> log;
        // Bytes per logical sector from IDENTIFY; none when it cannot be read.
        std::function<std::optional<std::int64_t>(const std::string& bsdName)> logicalSectorSize;
        // Runs on the main thread after each test that ended (reads the drives again).
        std::function<void()> ended;
        // The hooks reach real drives: under tests they are never used.
        bool isReal = false;

        // The hooks of a machine's SMART clients, each command under the
        // device's lock; `ended` is left to the caller.
        static Drive forClients(std::shared_ptr<const Platform::SMARTClients> clients);
    };

    struct Services {
        Drive drive;
        // Runs `job` away from the main thread, then `then` on the main thread.
        std::function<void(std::function<void()> job, std::function<void()> then)> detached;
        Support::Scheduler* scheduler = nullptr; // the pauses between readings; its tasks run on the main thread
        bool underTests = false;                 // the process runs under tests (real hooks are refused)
    };

    using ObserverId = std::uint64_t;

    explicit SelfTestRunner(Services services);
    ~SelfTestRunner();
    SelfTestRunner(const SelfTestRunner&) = delete;
    SelfTestRunner& operator=(const SelfTestRunner&) = delete;

    // A drive's key for the runner's records: its row (list key).
    static ListKey runKey(const DriveSummary& drive);

    const std::map<ListKey, Run>& runs() const { return runs_; }
    const std::map<ListKey, Finished>& finished() const { return finished_; }
    const std::map<ListKey, std::string>& problems() const { return problems_; }
    const std::map<ListKey, Estimates>& estimates() const { return estimates_; }

    // Learns the drive's test durations and adopts a test it is running now
    // (after `takeRow`).
    void check(const DriveSummary& drive);
    // The drive is in its row now: what the runner kept for the row of
    // another drive that was in it (plugged into the same port, SameDrive),
    // its result, problem and durations, is forgotten, unless a test of it
    // still runs.
    void takeRow(const DriveSummary& drive);
    // Starts a test, unless the drive's test is followed already.
    void start(Kind kind, const DriveSummary& drive);
    // Forgets the drive's result.
    void dismiss(const ListKey& key);

    // Told after every change of the runs, results, problems or estimates.
    ObserverId observe(std::function<void()> changed);
    void removeObserver(ObserverId id);

    // Whether a polling loop follows the drive now.
    bool isPolling(const ListKey& key) const { return loops_.count(key) != 0; }

    // A test's duration on its button: "about 2 h" from 120 minutes on, else "about 5 min".
    static std::string durationText(int minutes);

    // The pauses between readings.
    static constexpr std::chrono::seconds shortInterval{5};
    static constexpr std::chrono::seconds extendedInterval{30};
    static constexpr std::chrono::seconds adoptedInterval{10};
    // Final readings that still show the log as it was before the test: after
    // this many the drive shows no sign of having run it.
    static constexpr int staleReadingLimit = 3;

    static std::string startFailureText();
    static std::string permissionText();
    static std::string lostText();

private:
    struct Reading {
        std::optional<DriveKit::SelfTest::Progress> progress;
        std::optional<DriveKit::SelfTest::LogMark> mark;
        std::optional<std::int64_t> sectorSize;
        std::optional<DriveKit::SelfTest::Entry> newestEntry;
    };

    void poll(const ListKey& key, const std::string& bsdName, Support::Duration interval);
    void nextReading(const ListKey& key, const std::string& bsdName);
    void applyReading(const ListKey& key, const std::string& bsdName, const Reading& reading);
    void endLoop(const ListKey& key);
    void changed();
    bool refusesRealDrives() const { return services_.drive.isReal && services_.underTests; }

    Services services_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    std::map<ListKey, Run> runs_;
    std::map<ListKey, Finished> finished_;
    std::map<ListKey, std::string> problems_;
    std::map<ListKey, Estimates> estimates_;
    // The loop that follows each drive, with its pause; at most one per drive.
    std::map<ListKey, Support::Duration> loops_;
    // The log's mark when the followed test began (none: the log could not be read).
    std::map<ListKey, std::optional<DriveKit::SelfTest::LogMark>> baselines_;
    std::map<ListKey, int> staleReadings_;
    std::map<ListKey, SameDrive::Mark> drives_; // the drive each row's records are of
    std::map<ObserverId, std::function<void()>> observers_;
    ObserverId nextObserver_ = 1;
};

} // namespace Pelloran
