// The store's side of USB health reads over the hand-over: whether a read
// may start, one task per drive, the steps every view follows, the report
// kept for later refreshes, the drives handed over before, and the guide.
#include "Pelloran/state/store/DriveStore.h"

#include "Pelloran/rules/model/SharedState.h"
#include "Platform/defaults/UserDefaults.h"
#include "Support/Logger.h"

#include <algorithm>

namespace Pelloran {

namespace {

const Support::Logger& usbStoreLog()
{
    static const Support::Logger logger{"usb"};
    return logger;
}

std::optional<USBStep> stepOf(const std::optional<USBReadState>& state)
{
    if (!state) return std::nullopt;
    if (const auto* step = std::get_if<USBStep>(&*state)) return *step;
    return std::nullopt;
}

} // namespace

bool DriveStore::usbHandOverOffered(const DriveSummary& drive) const
{
    if (!usbAccess_ || !usbHandOverKeys_) return usbAccessAvailable();
    return env_.usbAvailable && drive.usbKey && usbHandOverKeys_->count(*drive.usbKey) > 0;
}

void DriveStore::takeHandOverSwitch(DriveReading& reading)
{
    usbAccess_ = env_.usbAvailable && reading.usbAccessAvailable;
    usbHandOverKeys_ = std::move(reading.usbHandOverKeys);
    if (!usbHandOverKeys_) return;
    // A drive the hand-over holds, or one that has not come back from it, is
    // not attached, so the read did not ask about it: it keeps the answer it
    // had when it was taken. Listed again, with no hand-over holding it and
    // back from the last one, it is asked afresh.
    std::erase_if(handedOverKeys_, [&](const std::string& key) {
        const bool listed = std::any_of(reading.summaries.begin(), reading.summaries.end(),
                                        [&](const DriveSummary& d) { return d.usbKey == key; });
        return listed && usbReads_.count(key) == 0 && usbUnreturned_.count(key) == 0;
    });
    usbHandOverKeys_->insert(handedOverKeys_.begin(), handedOverKeys_.end());
}

bool DriveStore::takeOverAnswer(const DriveSummary& drive)
{
    const bool offered = usbHandOverOffered(drive);
    if (offered && drive.usbKey) handedOverKeys_.insert(*drive.usbKey);
    return offered;
}

bool DriveStore::startUSBRead(const DriveSummary& drive, bool automatic)
{
    const auto refuse = [&drive](const char* why) {
        usbStoreLog().notice("no USB health read of {}: {}", drive.bsdName, why);
        return false;
    };
    if (drive.usbNVMeBridge.value_or(false)) return refuse("behind an NVMe bridge");
    if (drive.raid || drive.isRAIDMember) return refuse("in a RAID set");
    if (!drive.usbKey) return refuse("no USB key");
    const std::string key = *drive.usbKey;
    if (usbReads_.count(key) > 0) return refuse("a hand-over of it is running");
    if (!env_.checkOverUSB || !env_.findDrive || !env_.background || !env_.queue) return refuse("no hand-over here");
    auto fresh = env_.findDrive(drive.bsdName);
    if (!fresh) return refuse("no longer found");

    auto states = usbReadStates_;
    states[key] = USBStep::unmounting;
    setUSBReadStates(std::move(states));
    declinedUSBReads_.erase(key);
    if (cancelledUSBReads_.count(key) > 0) {
        auto cancelled = cancelledUSBReads_;
        cancelled.erase(key);
        setCancelledUSBReads(std::move(cancelled));
    }
    if (usbUnreturned_.erase(key) > 0) changed(Field::usbUnreturned);

    const std::uint64_t number = nextReadNumber_++;
    std::stop_source stop;
    runningReads_[key] = RunningRead{number, stop};
    auto reads = usbReads_;
    reads.insert(key);
    setUSBReads(std::move(reads));

    const bool approved = drive.usbSignature && usbApprovals_.approved.count(*drive.usbSignature) > 0;
    const bool available = takeOverAnswer(drive);
    std::weak_ptr<Alive> alive = alive_;
    auto* queue = env_.queue;
    auto check = env_.checkOverUSB;
    env_.background->run([this, alive, queue, check, fresh = std::move(*fresh), drive, key, number, automatic,
                          approved, available, stop] {
        // Steps come from the hand-over's thread; the store applies them on its own.
        const auto onStep = [this, alive, queue, key, number, automatic, drive](USBStep step) {
            queue->post([this, alive, key, number, automatic, drive, step] {
                if (alive.lock()) usbStepChanged(step, key, number, automatic, drive);
            });
        };
        // The verdict is known once the drive is read, well before the wait
        // for its return ends.
        const auto onRead = [this, alive, queue, key, number](const DriveKit::HealthReport& report) {
            const Tier tier = DriveKit::tierOf(report.verdict());
            queue->post([this, alive, key, number, tier] {
                if (alive.lock()) usbReadTierKnown(tier, key, number);
            });
        };
        auto outcome = check(fresh, drive.name, approved, available, onStep, stop.get_token(), onRead);
        queue->post([this, alive, key, number, automatic, drive, outcome = std::move(outcome)]() mutable {
            if (alive.lock()) finishUSBRead(key, number, automatic, drive, std::move(outcome));
        });
    });
    return true;
}

void DriveStore::usbStepChanged(USBStep step, const std::string& key, std::uint64_t readNumber, bool automatic,
                                const DriveSummary& drive)
{
    // A step that arrives after its read ended (or after a newer read
    // started) must not overwrite what the read ended with.
    const auto running = runningReads_.find(key);
    if (running == runningReads_.end() || running->second.number != readNumber) return;
    if (step != USBStep::returning) running->second.reached = step;
    auto states = usbReadStates_;
    states[key] = step;
    setUSBReadStates(std::move(states));
    // A scan's quiet is timed from the moment it has the drive to read, and
    // ends with the reading: a drive being given back waits for no read.
    if (step == USBStep::reading && running->second.isScan) scanReadsMoved(key);
    if (step == USBStep::returning) endScanWait(key);
    if (step == USBStep::waitingForAssignment && automatic && env_.guide) {
        // The system did not hand the drive over by itself: an automatic read
        // never guides the user, it stops. Where no guide leads to the
        // system's menu, the drive waits for Pelloran's own question, which
        // the user is answering: nothing stops it but the answer.
        declinedUSBReads_.insert(key);
        running->second.stop.request_stop();
        return;
    }
    const bool scan = running->second.isScan;
    if (env_.guide) env_.guide->update(drive, step, *this);
    // A scan reads for minutes or hours once it has the drive: the guide has
    // done its work then, and leaves the scan's card in view. A check ends
    // within seconds of the drive's arrival and closes the guide as it ends.
    if (scan && step == USBStep::reading && env_.guide && env_.guide->key() == key) env_.guide->close();
}

void DriveStore::usbReadTierKnown(Tier tier, const std::string& key, std::uint64_t readNumber)
{
    const auto running = runningReads_.find(key);
    if (running == runningReads_.end() || running->second.number != readNumber) return;
    auto tiers = usbReadTiers_;
    tiers[key] = tier;
    assign(usbReadTiers_, std::move(tiers), Field::usbReadTiers);
}

std::optional<Tier> DriveStore::usbReadTier(const DriveSummary& drive) const
{
    if (!drive.usbKey) return std::nullopt;
    const auto found = usbReadTiers_.find(*drive.usbKey);
    if (found == usbReadTiers_.end()) return std::nullopt;
    return found->second;
}

void DriveStore::finishUSBRead(const std::string& key, std::uint64_t readNumber, bool automatic,
                               const DriveSummary& drive, USBHealth::Outcome outcome)
{
    const auto running = runningReads_.find(key);
    if (running == runningReads_.end() || running->second.number != readNumber) return;
    const USBStep reached = running->second.reached;
    runningReads_.erase(running);
    // The drive's summary says what the read found from here on.
    if (usbReadTiers_.count(key) > 0) {
        auto tiers = usbReadTiers_;
        tiers.erase(key);
        assign(usbReadTiers_, std::move(tiers), Field::usbReadTiers);
    }
    auto reads = usbReads_;
    reads.erase(key);
    setUSBReads(std::move(reads));
    auto recent = recentUSBReads_;
    recent[key] = env_.clock->now();
    setRecentUSBReads(std::move(recent));

    const bool succeeded = outcome.result.ok();
    if (!succeeded) {
        const auto& error = outcome.result.error();
        const bool timedOut = USBHealth::isFailure(error, USBHealth::Failure::Kind::notAssigned);
        if (env_.guide) env_.guide->finish(drive, timedOut);
        const bool declined = declinedUSBReads_.erase(key) > 0;
        auto states = usbReadStates_;
        if (!declined) {
            const auto problem = CheckProblem::forFailure(error, drive.name, true);
            if (problem) {
                states[key] = *problem;
            } else {
                // A cancellation that came from the hand-over itself (the
                // user said no to it) is remembered like a press of Cancel,
                // so the card says the check was cancelled, not done.
                if (USBHealth::isFailure(error, USBHealth::Failure::Kind::cancelled) && cancelledUSBReads_.count(key) == 0) {
                    auto cancelled = cancelledUSBReads_;
                    cancelled[key] = reached;
                    setCancelledUSBReads(std::move(cancelled));
                }
                states.erase(key);
            }
        } else {
            if (drive.usbSignature) {
                auto approvals = usbApprovals_;
                approvals.approved.erase(*drive.usbSignature);
                setUSBApprovals(std::move(approvals));
            }
            states[key] = CheckProblem::notHandedOverOnArrival(drive.name);
        }
        setUSBReadStates(std::move(states));
    } else {
        if (env_.guide && env_.guide->key() == key) env_.guide->close();
        usbReports_.insert_or_assign(key, outcome.result.value());
        changed(Field::usbReports);
        auto states = usbReadStates_;
        states.erase(key);
        setUSBReadStates(std::move(states));
        if (!outcome.driveReturned) {
            usbUnreturned_.insert(key);
            changed(Field::usbUnreturned);
            usbStoreLog().notice("the report of {} is kept; the drive did not come back after it", drive.bsdName);
        }
        if (drive.usbSignature && usbApprovals_.approved.count(*drive.usbSignature) == 0) {
            auto approvals = usbApprovals_;
            approvals.approved.insert(*drive.usbSignature);
            setUSBApprovals(std::move(approvals));
        }
    }

    std::weak_ptr<Alive> alive = alive_;
    refresh([this, alive, key, automatic, succeeded] {
        if (!alive.lock() || !automatic || !succeeded || !env_.driveChecked) return;
        for (const auto& listed : allDrives_) {
            if (listed.usbKey == key) {
                env_.driveChecked(listed);
                return;
            }
        }
    });
}

void DriveStore::cancelUSBRead(const DriveSummary& drive)
{
    if (!drive.usbKey) return;
    const auto running = runningReads_.find(*drive.usbKey);
    if (running == runningReads_.end()) return;
    if (const auto step = stepOf(usbReadState(drive))) {
        auto cancelled = cancelledUSBReads_;
        cancelled[*drive.usbKey] = *step;
        setCancelledUSBReads(std::move(cancelled));
    }
    running->second.stop.request_stop();
}

std::optional<USBReadState> DriveStore::usbReadState(const DriveSummary& drive) const
{
    if (!drive.usbKey) return std::nullopt;
    const auto found = usbReadStates_.find(*drive.usbKey);
    if (found == usbReadStates_.end()) return std::nullopt;
    return found->second;
}

std::optional<USBStep> DriveStore::cancelledUSBStep(const DriveSummary& drive) const
{
    if (!drive.usbKey) return std::nullopt;
    const auto found = cancelledUSBReads_.find(*drive.usbKey);
    if (found == cancelledUSBReads_.end()) return std::nullopt;
    return found->second;
}

bool DriveStore::isAway(const DriveSummary& drive) const { return SharedState::isAway(drive, usbUnreturned_); }

void DriveStore::forgetApprovedUSBDrives() { setUSBApprovals(USBApprovals{}); }

void DriveStore::runDemoGuide()
{
    if (!env_.guide) return;
    std::optional<DriveSummary> chosen;
    for (const auto& drive : allDrives_) {
        if (drive.kind == DriveSummary::Kind::usb) {
            chosen = drive;
            break;
        }
    }
    if (!chosen) {
        for (const auto& drive : DriveSummary::samples()) {
            if (drive.kind == DriveSummary::Kind::usb) {
                chosen = drive;
                break;
            }
        }
    }
    if (!chosen) return;
    env_.guide->update(*chosen, USBStep::waitingForAssignment, *this);
    later(20.0, [this, drive = *chosen] {
        if (!env_.guide) return;
        env_.guide->update(drive, USBStep::returning, *this);
        env_.guide->finish(drive, true);
    });
}

} // namespace Pelloran
