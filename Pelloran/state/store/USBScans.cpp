// The store's side of USB surface scans: a scan runs inside the same
// hand-over as a health read, one per drive, with its live result kept where
// the card, the status line, the tray and the launcher entry follow it, and
// every scan that read something saved to the scan log.
#include "Pelloran/state/store/DriveStore.h"

#include "Pelloran/state/store/ScanProgressMailbox.h"
#include "Support/Logger.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace Pelloran {

namespace {

const Support::Logger& usbScanLog()
{
    static const Support::Logger logger{"usb"};
    return logger;
}

// complete: reads planned and all of them done.
bool runs(const DriveKit::SurfaceScan::Result& result) { return !result.finished() && !result.stopped; }

} // namespace

bool DriveStore::startUSBScan(const DriveSummary& drive, DriveKit::SurfaceScan::Mode mode)
{
    const auto refuse = [&drive](const char* why) {
        usbScanLog().notice("no surface scan of {}: {}", drive.bsdName, why);
        return false;
    };
    // An NVMe bridge is no reason here: the scan reads with plain SCSI reads.
    if (drive.raid || drive.isRAIDMember) return refuse("in a RAID set");
    if (!drive.usbKey) return refuse("no USB key");
    const std::string key = *drive.usbKey;
    if (usbReads_.count(key) > 0) return refuse("a hand-over of it is running");
    if (!env_.scanOverUSB || !env_.findDrive || !env_.background || !env_.queue) return refuse("no hand-over here");
    auto fresh = env_.findDrive(drive.bsdName);
    if (!fresh) return refuse("no longer found");

    auto states = usbReadStates_;
    states[key] = USBStep::unmounting;
    setUSBReadStates(std::move(states));
    if (cancelledUSBReads_.count(key) > 0) {
        auto cancelled = cancelledUSBReads_;
        cancelled.erase(key);
        setCancelledUSBReads(std::move(cancelled));
    }
    if (usbUnreturned_.erase(key) > 0) changed(Field::usbUnreturned);
    // The drive shows as scanning at once, before the hand-over reports anything.
    auto scans = usbScans_;
    scans.insert_or_assign(key, DriveKit::SurfaceScan::Result(mode));
    setUSBScans(std::move(scans));
    scanSession_->start();

    const std::uint64_t number = nextReadNumber_++;
    std::stop_source stop;
    runningReads_[key] = RunningRead{number, stop, USBStep::unmounting, true};
    auto reads = usbReads_;
    reads.insert(key);
    setUSBReads(std::move(reads));

    const bool approved = drive.usbSignature && usbApprovals_.approved.count(*drive.usbSignature) > 0;
    const bool available = takeOverAnswer(drive);
    std::weak_ptr<Alive> alive = alive_;
    auto* queue = env_.queue;
    auto scan = env_.scanOverUSB;
    env_.background->run([this, alive, queue, scan, fresh = std::move(*fresh), drive, key, number, approved, available,
                          mode, stop] {
        const auto onStep = [this, alive, queue, key, number, drive](USBStep step) {
            queue->post([this, alive, key, number, drive, step] {
                if (alive.lock()) usbStepChanged(step, key, number, false, drive);
            });
        };
        // The engine tells every read as it ends; the newest waits in the
        // box, and one delivery at a time takes it to the store's thread.
        const auto mailbox = std::make_shared<ScanProgressMailbox>();
        const auto progress = [this, alive, queue, key, number, mailbox](const DriveKit::SurfaceScan::Result& result) {
            if (!mailbox->put(result)) return;
            queue->post([this, alive, key, number, mailbox] {
                if (alive.lock()) deliverScanProgress(key, number, mailbox);
            });
        };
        auto outcome = scan(fresh, drive.name, approved, available, mode, onStep, progress, stop.get_token());
        queue->post([this, alive, key, number, drive, outcome = std::move(outcome)]() mutable {
            if (alive.lock()) finishUSBScan(key, number, drive, std::move(outcome));
        });
    });
    return true;
}

void DriveStore::deliverScanProgress(const std::string& key, std::uint64_t readNumber,
                                     const std::shared_ptr<ScanProgressMailbox>& mailbox)
{
    const auto running = runningReads_.find(key);
    if (running == runningReads_.end() || running->second.number != readNumber || !running->second.isScan) {
        (void)mailbox->take();
        return;
    }
    // At most one report shown per `scanProgressSeconds`: a report that
    // comes sooner waits for its turn, and is then the newest there is.
    if (running->second.progressShownAt && env_.clock) {
        const double since = env_.clock->secondsSince(*running->second.progressShownAt);
        if (since < scanProgressSeconds) {
            const auto due = later(scanProgressSeconds - since, [this, key, readNumber, mailbox] {
                deliverScanProgress(key, readNumber, mailbox);
            });
            if (due) return;
        }
    }
    auto result = mailbox->take();
    if (!result) return;
    if (env_.clock) running->second.progressShownAt = env_.clock->uptime();
    usbScanProgress(std::move(*result), key, readNumber);
}

void DriveStore::usbScanProgress(DriveKit::SurfaceScan::Result result, const std::string& key, std::uint64_t readNumber)
{
    // A report that lands after its scan ended (or after a newer hand-over of
    // the drive started) must not overwrite what the scan ended with.
    const auto running = runningReads_.find(key);
    if (running == runningReads_.end() || running->second.number != readNumber || !running->second.isScan) return;
    // The time so far counts from the reading's start on the store's own
    // clock, found from the reports (each reached the store a little after
    // it was made, so the earliest start they give is the truest), and goes
    // on between reports: a read the drive never answers stops no clock.
    if (env_.clock && result.reads) {
        const auto now = env_.clock->uptime();
        const auto started = now - std::chrono::duration_cast<Support::Duration>(
                                       std::chrono::duration<double>(std::max(result.seconds, 0.0)));
        if (!running->second.readingSince || started < *running->second.readingSince) {
            running->second.readingSince = started;
        }
        result.seconds = std::max(result.seconds, env_.clock->secondsSince(*running->second.readingSince));
        if (!running->second.tickingTime) tickScanTime(key, readNumber);
    }
    const bool moved = result.readsDone > running->second.readsSeen;
    running->second.readsSeen = std::max(running->second.readsSeen, result.readsDone);
    auto scans = usbScans_;
    scans.insert_or_assign(key, result);
    setUSBScans(std::move(scans));
    scanSession_->progress(result);
    // A report of held failed reads, or of none, leaves the readsDone where it was.
    if (moved) scanReadsMoved(key);
}

void DriveStore::tickScanTime(const std::string& key, std::uint64_t readNumber)
{
    const auto running = runningReads_.find(key);
    if (running == runningReads_.end() || running->second.number != readNumber) return;
    running->second.tickingTime = false;
    const auto kept = usbScans_.find(key);
    if (kept == usbScans_.end() || !running->second.readingSince || !env_.clock) return;
    const double elapsed = env_.clock->secondsSince(*running->second.readingSince);
    if (runs(kept->second) && elapsed > kept->second.seconds) {
        auto scans = usbScans_;
        scans.at(key).seconds = elapsed;
        setUSBScans(std::move(scans));
    }
    // Next when the time so far reaches its next half second, where the
    // whole second it is shown as (rounded) changes.
    double next = std::floor(elapsed + 0.5) + 0.5;
    if (next - elapsed < 0.001) next += 1;
    const auto task = later(next - elapsed, [this, key, readNumber] { tickScanTime(key, readNumber); });
    if (task) runningReads_.at(key).tickingTime = true;
}

void DriveStore::scanReadsMoved(const std::string& key)
{
    const auto running = runningReads_.find(key);
    if (running == runningReads_.end() || !running->second.isScan) return;
    running->second.readsMovedAt = env_.clock ? env_.clock->uptime() : Support::Duration{};
    endScanWait(key);
    // One look at a time: a look that finds the reads moved on sets the next one.
    if (!running->second.watchingReads) watchScanReads(key, running->second.number, scanQuietSeconds);
}

void DriveStore::watchScanReads(const std::string& key, std::uint64_t readNumber, double afterSeconds)
{
    const auto task = later(afterSeconds, [this, key, readNumber] {
        const auto running = runningReads_.find(key);
        if (running == runningReads_.end() || running->second.number != readNumber || !env_.clock) return;
        running->second.watchingReads = false;
        const auto step = usbReadStates_.find(key);
        const bool reading = step != usbReadStates_.end() && step->second == USBReadState(USBStep::reading);
        if (!reading) return;
        const double quiet =
            std::chrono::duration<double>(env_.clock->uptime() - running->second.readsMovedAt).count();
        // Within a millisecond of the mark counts as reached: a shorter look could come back at once.
        if (quiet < scanQuietSeconds - 0.001) {
            watchScanReads(key, readNumber, scanQuietSeconds - quiet);
            return;
        }
        auto waits = usbScanWaits_;
        waits.insert(key);
        setUSBScanWaits(std::move(waits));
    });
    const auto running = runningReads_.find(key);
    if (task && running != runningReads_.end()) running->second.watchingReads = true;
}

void DriveStore::setUSBScanWaits(std::set<std::string> keys)
{
    assign(usbScanWaits_, std::move(keys), Field::usbScanWaits);
}

void DriveStore::endScanWait(const std::string& key)
{
    if (usbScanWaits_.count(key) == 0) return;
    auto waits = usbScanWaits_;
    waits.erase(key);
    setUSBScanWaits(std::move(waits));
}

bool DriveStore::usbScanWaiting(const DriveSummary& drive) const
{
    return drive.usbKey && usbScanWaits_.count(*drive.usbKey) > 0;
}

bool DriveStore::anotherScanRuns() const
{
    for (const auto& key : usbReads_) {
        if (usbScans_.count(key) > 0) return true;
    }
    return false;
}

void DriveStore::finishUSBScan(const std::string& key, std::uint64_t readNumber, const DriveSummary& drive,
                               USBHealth::ScanOutcome outcome)
{
    const auto running = runningReads_.find(key);
    if (running == runningReads_.end() || running->second.number != readNumber) return;
    runningReads_.erase(running);
    endScanWait(key);
    auto reads = usbReads_;
    reads.erase(key);
    setUSBReads(std::move(reads));
    auto recent = recentUSBReads_;
    recent[key] = env_.clock->now();
    setRecentUSBReads(std::move(recent));

    std::optional<DriveKit::SurfaceScan::Result> result;
    if (!outcome.result.ok()) {
        const auto& error = outcome.result.error();
        const bool timedOut = USBHealth::isFailure(error, USBHealth::Failure::Kind::notAssigned);
        if (env_.guide) env_.guide->finish(drive, timedOut);
        auto scans = usbScans_;
        scans.erase(key);
        setUSBScans(std::move(scans));
        auto states = usbReadStates_;
        if (const auto problem = CheckProblem::forFailure(error, drive.name, true)) states[key] = *problem;
        else states.erase(key);
        setUSBReadStates(std::move(states));
    } else {
        if (env_.guide && env_.guide->key() == key) env_.guide->close();
        result = outcome.result.value();
        auto scans = usbScans_;
        scans.insert_or_assign(key, *result);
        setUSBScans(std::move(scans));
        auto states = usbReadStates_;
        states.erase(key);
        setUSBReadStates(std::move(states));
        if (!outcome.driveReturned) {
            usbUnreturned_.insert(key);
            changed(Field::usbUnreturned);
            usbScanLog().notice("the scan of {} ended; the drive did not come back after it", drive.bsdName);
        }
        if (drive.usbSignature && usbApprovals_.approved.count(*drive.usbSignature) == 0) {
            auto approvals = usbApprovals_;
            approvals.approved.insert(*drive.usbSignature);
            setUSBApprovals(std::move(approvals));
        }
    }
    scanSession_->update(result, anotherScanRuns());

    std::weak_ptr<Alive> alive = alive_;
    refresh([this, alive, key, drive, result] {
        if (!alive.lock()) return;
        if (result && result->readsDone >= 1) {
            // The drive as the refresh lists it, else as it was when the scan started.
            DriveSummary scanned = drive;
            for (const auto& listed : allDrives_) {
                if (listed.usbKey == key) {
                    scanned = listed;
                    break;
                }
            }
            scanLog_->record(SavedScan::of(scanned, allDrives_, env_.clock->now(), *result));
        }
        // The scan has ended once it is saved: a quit waiting for it (`stopScans`) may go on.
        releaseScanStopWaiters(key);
    });
}

void DriveStore::releaseScanStopWaiters(const std::string& key)
{
    for (auto& waiter : scanStopWaiters_) waiter.keys.erase(key);
    auto waiters = std::move(scanStopWaiters_);
    scanStopWaiters_.clear();
    for (auto& waiter : waiters) {
        if (waiter.keys.empty()) (*waiter.release)();
        else scanStopWaiters_.push_back(std::move(waiter));
    }
}

std::optional<DriveKit::SurfaceScan::Result> DriveStore::usbScan(const DriveSummary& drive) const
{
    if (!drive.usbKey) return std::nullopt;
    const auto found = usbScans_.find(*drive.usbKey);
    if (found == usbScans_.end()) return std::nullopt;
    return found->second;
}

bool DriveStore::isScanningOverUSB(const DriveSummary& drive) const
{
    if (!drive.usbKey || usbReads_.count(*drive.usbKey) == 0) return false;
    const auto found = usbScans_.find(*drive.usbKey);
    return found != usbScans_.end() && runs(found->second);
}

std::optional<DriveStore::RunningScan> DriveStore::runningUSBScan() const
{
    for (const auto& drive : allDrives_) {
        if (isScanningOverUSB(drive)) return RunningScan{drive, usbScans_.at(*drive.usbKey)};
    }
    return std::nullopt;
}

void DriveStore::stopScans(double withinSeconds, std::function<void()> done)
{
    // One release, whichever comes first: the last scan's end or the limit.
    auto release = std::make_shared<std::function<void()>>();
    auto fired = std::make_shared<bool>(false);
    *release = [fired, done = std::move(done)] {
        if (*fired) return;
        *fired = true;
        if (done) done();
    };
    std::set<std::string> keys;
    for (auto& [key, read] : runningReads_) {
        // A hand-over of a drive whose earlier scan is still kept counts too.
        if (usbScans_.count(key) == 0) continue;
        read.stop.request_stop();
        keys.insert(key);
    }
    if (keys.empty()) {
        (*release)();
        return;
    }
    scanStopWaiters_.push_back(ScanStopWaiter{std::move(keys), release});
    if (!later(withinSeconds, [release] { (*release)(); })) {
        usbScanLog().notice("no timer to bound the wait for the scans to stop");
    }
}

void DriveStore::clearUSBScan(const DriveSummary& drive)
{
    if (!drive.usbKey || usbReads_.count(*drive.usbKey) > 0) return;
    if (usbScans_.count(*drive.usbKey) == 0) return;
    auto scans = usbScans_;
    scans.erase(*drive.usbKey);
    setUSBScans(std::move(scans));
}

} // namespace Pelloran
