/*
 * Runs the self-tests of drives and follows each one to its end. start sends the command and check
 * adopts a test already running; both then hand the drive to poll, which begins a chain of
 * nextReading and applyReading that repeats until the test ends or is given up. Work that talks to
 * a drive goes through services_.detached with copies of the hooks, and fills a shared record that
 * a second callable then applies to the runner's maps. Runs, results, problems, estimates and log
 * baselines are kept per list key, and observers hear of changes through changed.
 */
#include "Pelloran/rules/selftestmodel/SelfTestRunner.h"

#include "DriveKit/smart/SelfTestOutcomeName.h"
#include "DriveKit/smart/ata/ATASMARTLib.h"
#include "DriveKit/text/LocalFormat.h"
#include "Pelloran/rules/catalog/PelloranText.h"
#include "Pelloran/rules/model/DeviceLocks.h"
#include "Platform/smart/SMARTClients.h"
#include "Support/Locale.h"
#include "Support/Logger.h"
#include "Support/NumberText.h"
#include "Support/Numbers.h"

#include <algorithm>
#include <cmath>

namespace Pelloran {

namespace {

using Progress = DriveKit::SelfTest::Progress;

const Support::Logger& selfTestLog()
{
    static const Support::Logger logger{"selftest"};
    return logger;
}

// The test as the log names it; one found already running has no known kind.
const char* testName(std::optional<DriveKit::SelfTest::Kind> kind)
{
    if (!kind) return "self-test";
    return *kind == DriveKit::SelfTest::Kind::extended ? "extended self-test" : "short self-test";
}

// A drive command under the device's lock, so no read of the drive store talks to it at the same time.
template <typename Command>
auto underDeviceLock(const std::string& bsdName, Command command) -> decltype(command())
{
    // hold must live until command has returned, which is why the command runs inside this
    // function. If the lock is not had within 30,000 ms, nothing is sent and the caller gets a
    // value-initialised result of the command's return type.
    const auto hold = DeviceLocks::processWide()->acquire(bsdName, std::chrono::milliseconds(30'000));
    if (!hold) return {};
    return command();
}

} // namespace

std::string SelfTestRunner::Run::label() const
{
    const std::string percent = DriveKit::LocalFormat::percent(percentDone);
    if (!kind) return formatted("Self-test · %@", {percent});
    if (*kind == Kind::extended) return formatted("Extended test · %@", {percent});
    return formatted("Short test · %@", {percent});
}

std::optional<std::string> SelfTestRunner::Run::remainingText() const
{
    if (!estimateMinutes) return std::nullopt;
    // With an estimate of 10 minutes and 35 percent done, 10 * 65 / 100 gives 6.5.
    const double left = *estimateMinutes * (100.0 - percentDone) / 100.0;
    // 6.5 rounds to 7. At 100 percent the result 0 is lifted to 1, so a test still running does
    // not claim 0 minutes left.
    const auto minutes = std::max<std::int64_t>(Support::Numbers::checkedIntegral<std::int64_t>(Support::Numbers::roundHalfAwayFromZero(left)).value_or(0), 1);
    return formatted("about %@ min left", {Support::NumberText::integer(minutes, Support::Locale::current())});
}

// 119 stays in minutes; from 120 on whole hours are shown, so 150 is 2.5 hours and rounds to 3.
std::string SelfTestRunner::durationText(int minutes)
{
    if (minutes >= 120) {
        const auto hours = Support::Numbers::checkedIntegral<std::int64_t>(Support::Numbers::roundHalfAwayFromZero(minutes / 60.0)).value_or(0);
        return formatted("about %@ h", {Support::NumberText::integer(hours, Support::Locale::current())});
    }
    return formatted("about %@ min", {Support::NumberText::integer(std::int64_t{minutes}, Support::Locale::current())});
}

std::string SelfTestRunner::startFailureText() { return text("The drive didn't start its self-test. Try again in a moment."); }

std::string SelfTestRunner::permissionText()
{
    return text("The drive didn't start its self-test: you may not send this drive commands. Ask for read access to the "
                "drive, then try again.");
}

std::string SelfTestRunner::lostText()
{
    return text("The drive stopped answering while it ran its self-test. Its log shows the result once it answers again.");
}

// The drive hooks share ownership of clients, so a copy of them still at work keeps the clients
// alive after the runner is gone. Each takes the device lock for its one command only, so between
// two hooks another user of the drive may get in.
SelfTestRunner::Drive SelfTestRunner::Drive::forClients(std::shared_ptr<const Platform::SMARTClients> clients)
{
    Drive drive;
    drive.isReal = true;
    drive.progress = [clients](const std::string& bsdName) {
        return underDeviceLock(bsdName, [&] { return DriveKit::ATASMARTLib::selfTestProgress(*clients, bsdName); });
    };
    drive.start = [clients](Kind kind, const std::string& bsdName) {
        return underDeviceLock(bsdName, [&] {
            const auto status = DriveKit::ATASMARTLib::startSelfTestStatus(*clients, kind, bsdName);
            if (status == Platform::IOReturnCode::success) return StartAnswer::started;
            // Asked only after success is ruled out; start shows its own text for a missing
            // permission, and any other status counts as refused.
            if (Platform::ioReturnNeedsPermission(status)) return StartAnswer::needsPermission;
            return StartAnswer::refused;
        });
    };
    drive.logMark = [clients](const std::string& bsdName) {
        return underDeviceLock(bsdName, [&] { return DriveKit::ATASMARTLib::selfTestLogMark(*clients, bsdName); });
    };
    drive.log = [clients](const std::string& bsdName) {
        return underDeviceLock(bsdName, [&] { return DriveKit::ATASMARTLib::selfTestLog(*clients, bsdName); });
    };
    drive.logicalSectorSize = [clients](const std::string& bsdName) -> std::optional<std::int64_t> {
        return underDeviceLock(bsdName, [&]() -> std::optional<std::int64_t> {
            const auto identity = DriveKit::ATASMARTLib::identify(*clients, bsdName);
            if (!identity.ok()) return std::nullopt;
            return identity.value().logicalSectorSize;
        });
    };
    return drive;
}

SelfTestRunner::SelfTestRunner(Services services) : services_(std::move(services)) {}

// Callbacks still waiting hold only a weak pointer to this flag and return when it is false or
// gone, which is how they notice that the runner has ended.
SelfTestRunner::~SelfTestRunner() { *alive_ = false; }

ListKey SelfTestRunner::runKey(const DriveSummary& drive) { return drive.listKey(); }

SelfTestRunner::ObserverId SelfTestRunner::observe(std::function<void()> changed)
{
    // Numbers are not reused, so removing with an old id cannot hit a later observer.
    const ObserverId id = nextObserver_++;
    observers_.emplace(id, std::move(changed));
    return id;
}

void SelfTestRunner::removeObserver(ObserverId id) { observers_.erase(id); }

void SelfTestRunner::changed()
{
    // An observer may remove itself (or another) while it is told.
    const auto observers = observers_;
    for (const auto& [id, observer] : observers) {
        // The loop walks a copy, so the live map is asked before each call: an observer removed
        // during this round is not called any more, and one added during it waits for the next.
        if (observers_.count(id)) observer();
    }
}

// Notes which drive stands in the row of this key. If another drive took the row and no test is
// running there, the old drive's result, problem and estimates are dropped, because they would be
// shown for the wrong drive.
void SelfTestRunner::takeRow(const DriveSummary& drive)
{
    const ListKey key = runKey(drive);
    const auto kept = drives_.find(key);
    const std::vector<DriveSummary> listed{drive};
    if (kept != drives_.end() && !SameDrive(listed).owns(drive, kept->second) && !runs_.count(key)) {
        // Added with + and not ||, which would stop at the first erase that found something and
        // leave the others' entries in place.
        const bool had = finished_.erase(key) + problems_.erase(key) + estimates_.erase(key) > 0;
        drives_[key] = SameDrive::Mark::of(drive);
        if (had) changed();
        return;
    }
    drives_[key] = SameDrive::Mark::of(drive);
}

void SelfTestRunner::check(const DriveSummary& drive)
{
    takeRow(drive);
    if (refusesRealDrives()) return;
    const ListKey key = runKey(drive);
    const std::string bsdName = drive.bsdName;
    auto reading = std::make_shared<Reading>();
    const auto hooks = services_.drive;
    services_.detached(
        [hooks, bsdName, reading] {
            reading->progress = hooks.progress(bsdName);
            // A test found running is new to the log, whatever it shows now.
            if (reading->progress && reading->progress->outcome == Outcome::inProgress && hooks.logMark) {
                reading->mark = hooks.logMark(bsdName);
            }
        },
        [this, alive = std::weak_ptr<bool>(alive_), key, bsdName, reading] {
            const auto living = alive.lock();
            if (!living || !*living) return;
            Estimates estimates;
            if (reading->progress) estimates = {reading->progress->shortMinutes, reading->progress->extendedMinutes};
            const bool newEstimates = estimates_.count(key) == 0 || estimates_[key] != estimates;
            estimates_[key] = estimates;
            bool adopted = false;
            // start may have put a run here while the drive was being asked; that run knows its
            // kind and must not be replaced.
            if (reading->progress && reading->progress->outcome == Outcome::inProgress && !runs_.count(key)) {
                // Neither the kind nor the estimate is known, so label falls back to the plain
                // self-test text and remainingText gives nothing.
                runs_[key] = Run{std::nullopt, reading->progress->percentDone, std::nullopt};
                baselines_[key] = reading->mark;
                staleReadings_.erase(key);
                adopted = true;
            }
            if (newEstimates || adopted) changed();
            if (adopted) poll(key, bsdName, adoptedInterval);
        });
}

void SelfTestRunner::start(Kind kind, const DriveSummary& drive)
{
    const ListKey key = runKey(drive);
    if (runs_.count(key)) return; // one test per drive at a time
    takeRow(drive);
    const std::string bsdName = drive.bsdName;
    problems_.erase(key);
    finished_.erase(key);
    std::optional<int> estimate;
    if (const auto found = estimates_.find(key); found != estimates_.end()) {
        estimate = kind == Kind::extended ? found->second.extendedMinutes : found->second.shortMinutes;
    }
    // The run is entered before the command goes out. It shows 0 percent at once and makes a
    // second start for this drive return early; a path on which the test does not begin has to
    // erase it again.
    runs_[key] = Run{kind, 0, estimate};
    staleReadings_.erase(key);
    changed();

    if (refusesRealDrives()) {
        // Tests never send a command to a real drive.
        selfTestLog().error("self-test of {} refused: real drives are not used under tests", bsdName);
        runs_.erase(key);
        problems_[key] = startFailureText();
        changed();
        return;
    }
    struct Started {
        std::optional<DriveKit::SelfTest::LogMark> mark;
        StartAnswer answer = StartAnswer::refused;
    };
    auto started = std::make_shared<Started>();
    const auto hooks = services_.drive;
    services_.detached(
        [hooks, kind, bsdName, started] {
            // Where the log stood before the test, so a result already in it is not taken for this test's.
            if (hooks.logMark) started->mark = hooks.logMark(bsdName);
            started->answer = hooks.start(kind, bsdName);
        },
        [this, alive = std::weak_ptr<bool>(alive_), key, bsdName, kind, started] {
            const auto living = alive.lock();
            if (!living || !*living) return;
            if (started->answer != StartAnswer::started) {
                selfTestLog().notice("{} of {} not started: {}", testName(kind), bsdName,
                                     started->answer == StartAnswer::needsPermission ? "no permission to send it"
                                                                                      : "the drive did not take it");
                runs_.erase(key);
                problems_[key] = started->answer == StartAnswer::needsPermission ? permissionText() : startFailureText();
                changed();
                return;
            }
            selfTestLog().info("{} of {} started", testName(kind), bsdName);
            // Has to be in place before poll, as applyReading compares the log mark of a final
            // status with it.
            baselines_[key] = started->mark;
            poll(key, bsdName, kind == Kind::extended ? Support::Duration(extendedInterval) : Support::Duration(shortInterval));
        });
}

void SelfTestRunner::dismiss(const ListKey& key)
{
    // Only the finished result is taken away; a problem stays until the next start or until
    // another drive takes the row.
    if (finished_.erase(key) > 0) changed();
}

void SelfTestRunner::poll(const ListKey& key, const std::string& bsdName, Support::Duration interval)
{
    // One loop per drive: a loop still running (it may be finishing the
    // drive's last test) follows the new test too, at the new pace.
    const bool running = loops_.count(key) != 0;
    // The count is taken before this assignment, which creates the entry and would make a new loop
    // look as if it were already running.
    loops_[key] = interval;
    if (!running) nextReading(key, bsdName);
}

void SelfTestRunner::endLoop(const ListKey& key)
{
    loops_.erase(key);
    baselines_.erase(key);
    staleReadings_.erase(key);
}

// Plans one reading, or ends the loop when the drive has no run left. The following reading is
// planned by applyReading only after this one has been applied, so the readings of one loop do not
// overlap.
void SelfTestRunner::nextReading(const ListKey& key, const std::string& bsdName)
{
    if (!runs_.count(key)) {
        endLoop(key);
        return;
    }
    services_.scheduler->schedule(loops_[key], [this, alive = std::weak_ptr<bool>(alive_), key, bsdName] {
        const auto living = alive.lock();
        if (!living || !*living) return;
        auto reading = std::make_shared<Reading>();
        const auto hooks = services_.drive;
        services_.detached(
            [hooks, bsdName, reading] {
                reading->progress = hooks.progress(bsdName);
                // The log is read only after a final status, since nothing in it is needed while
                // the test runs.
                if (!reading->progress || reading->progress->outcome == Outcome::inProgress) return;
                if (hooks.logMark) reading->mark = hooks.logMark(bsdName);
                if (reading->progress->outcome != Outcome::readFailure) return;
                if (hooks.logicalSectorSize) reading->sectorSize = hooks.logicalSectorSize(bsdName);
                if (hooks.log) {
                    const auto entries = hooks.log(bsdName);
                    if (!entries.empty()) reading->newestEntry = entries.front();
                }
            },
            [this, alive, key, bsdName, reading] {
                const auto again = alive.lock();
                if (!again || !*again) return;
                applyReading(key, bsdName, *reading);
            });
    });
}

void SelfTestRunner::applyReading(const ListKey& key, const std::string& bsdName, const Reading& reading)
{
    if (!reading.progress) {
        // The drive no longer answers: the test cannot be followed, and the user is told so.
        const bool hadRun = runs_.erase(key) > 0;
        endLoop(key);
        if (hadRun) {
            problems_[key] = lostText();
            selfTestLog().notice("self-test of {}: the drive stopped answering", bsdName);
            changed();
        }
        return;
    }
    const Progress& progress = *reading.progress;
    if (progress.outcome == Outcome::inProgress) {
        // The count is of stale readings in a row, so one sign of a running test starts it over.
        staleReadings_.erase(key);
        if (auto run = runs_.find(key); run != runs_.end() && run->second.percentDone != progress.percentDone) {
            run->second.percentDone = progress.percentDone;
            changed();
        }
        nextReading(key, bsdName);
        return;
    }
    // A final status counts as this test's only when the test is in the log:
    // a drive can show the last test's result for a moment after a start.
    const auto baseline = baselines_.find(key);
    // Both marks must be known to call the log unchanged. If either is missing the final status is
    // taken at its word, as there is nothing to compare.
    const bool logUnchanged =
        baseline != baselines_.end() && baseline->second && reading.mark && *reading.mark == *baseline->second;
    if (logUnchanged && runs_.count(key)) {
        // Counted before the comparison: were the limit 3, two stale readings would each be
        // followed by another try and the third would end the test.
        if (++staleReadings_[key] < staleReadingLimit) {
            nextReading(key, bsdName);
            return;
        }
        // The drive never showed the test: it did not run it.
        runs_.erase(key);
        endLoop(key);
        problems_[key] = startFailureText();
        selfTestLog().notice("self-test of {}: the drive showed no sign of the test", bsdName);
        changed();
        return;
    }
    std::optional<Kind> kind;
    int percentDone = 0;
    if (const auto run = runs_.find(key); run != runs_.end()) {
        kind = run->second.kind;
        percentDone = run->second.percentDone;
        runs_.erase(run);
    }
    // The log's newest entry is this test's only when the log moved on.
    const bool logMoved = baseline == baselines_.end() || !baseline->second || !reading.mark || *reading.mark != *baseline->second;
    finished_[key] = Finished{kind, progress.outcome, percentDone, reading.sectorSize,
                              logMoved ? reading.newestEntry : std::nullopt};
    // Refers into finished_, so it must not be used after changed, where an observer may call
    // dismiss and erase the entry.
    const auto& entry = finished_[key].loggedEntry;
    if (entry && entry->failingLBA) {
        selfTestLog().notice("{} of {} ended: {}, first failing sector {}", testName(kind), bsdName,
                             DriveKit::SelfTest::outcomeName(progress.outcome), *entry->failingLBA);
    } else {
        selfTestLog().info("{} of {} ended: {}", testName(kind), bsdName,
                           DriveKit::SelfTest::outcomeName(progress.outcome));
    }
    // The next test of this drive, if one is started, compares against the log as it is now.
    baselines_[key] = reading.mark;
    staleReadings_.erase(key);
    // Observers and the ended hook may call start from here. That enters a new run at once, and
    // nextReading then keeps this loop going for it; without a new run nextReading ends the loop.
    changed();
    if (services_.drive.ended) services_.drive.ended();
    nextReading(key, bsdName);
}

} // namespace Pelloran
