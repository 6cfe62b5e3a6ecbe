/*
 * Ejects drives and whole RAID sets, mounts an ejected USB drive again, and keeps an eject state
 * per list row. An eject passes its checks in `eject`, is marked as running and handed to
 * background work by `runEject`, and comes back through the store's queue to `endEject`, which
 * records the outcome. `mountAgain` and `finishMountAgain` follow the same path and hold the drive
 * in `usbReads_` meanwhile, which is what makes `eject` refuse it. State changes are made on a
 * copy of `ejectStates_` that goes back through `setEjectStates`.
 */
#include "Pelloran/state/alerts/NotificationTexts.h"
#include "Pelloran/rules/catalog/PelloranText.h"
#include "Pelloran/rules/eject/IntentProblem.h"
#include "Pelloran/state/store/EjectOffer.h"
#include "Pelloran/state/store/DriveStore.h"
#include "Support/Logger.h"

#include <algorithm>

namespace Pelloran {

namespace {

// The logger is built on the first call, once even if threads race for it, and later calls return
// the same object.
const Support::Logger& ejectLog()
{
    static const Support::Logger logger{"eject"};
    return logger;
}

const Support::Logger& usbLog()
{
    static const Support::Logger logger{"usb"};
    return logger;
}

// Where the drive's volumes are mounted, for naming what holds them.
void addMountPoints(const DriveSummary& drive, std::vector<std::string>& points)
{
    if (drive.mountPoint) points.push_back(*drive.mountPoint);
    for (const auto& volume : drive.volumes) {
        // An unmounted volume has an empty string here, while the drive itself has no value at
        // all; neither may reach the list.
        if (!volume.mountPoint.empty()) points.push_back(volume.mountPoint);
    }
    // `std::unique` drops only neighbouring duplicates, so the sort has to come first. A drive and
    // its volume both at /Volumes/A leave one entry. For a set the list grows member by member and
    // is tidied again each time.
    std::sort(points.begin(), points.end());
    points.erase(std::unique(points.begin(), points.end()), points.end());
}

} // namespace

// No value means that nothing about ejecting is recorded for the row, which differs from a refusal
// or a failed mount.
std::optional<EjectState> DriveStore::ejectState(const DriveSummary& drive) const
{
    const auto found = ejectStates_.find(drive.listKey());
    if (found == ejectStates_.end()) return std::nullopt;
    return found->second;
}

// A drive without a USB key can't be held. Besides the reads, `mountAgain` puts its key in
// `usbReads_` too, so this also holds while a drive is being mounted.
bool DriveStore::handOverHolds(const DriveSummary& drive) const
{
    return drive.usbKey && usbReads_.count(*drive.usbKey) > 0;
}

// A RAID member answers for its whole set: once a group of that name is found, its answer is
// final, even when it is none. Only a member whose set isn't among the groups is treated as a
// single drive.
std::optional<EjectRequest> DriveStore::ejectRequest(const DriveSummary& drive, const std::vector<RAIDGroup>& groups)
{
    if (drive.raid) {
        for (const auto& group : groups) {
            if (group.name == drive.raid->setName) return ejectRequest(group);
        }
    }
    if (!drive.canEject()) return std::nullopt;
    EjectRequest request{{drive.listKey()}, drive.name, drive.disksOnTop, {drive.bsdName}};
    std::sort(request.disksOnTop.begin(), request.disksOnTop.end());
    request.disksOnTop.erase(std::unique(request.disksOnTop.begin(), request.disksOnTop.end()), request.disksOnTop.end());
    addMountPoints(drive, request.mountPoints);
    return request;
}

// One unsuitable member spoils the request for the whole set, so the result names all the members
// or there is none.
std::optional<EjectRequest> DriveStore::ejectRequest(const RAIDGroup& set)
{
    EjectRequest request;
    request.name = set.name;
    for (const auto& member : set.drives) {
        // A disk inside the computer is never taken out, whatever set it is in.
        if (member.isSystemDisk() || member.hostsBootVolume || member.isInsideComputer()) return std::nullopt;
        // A member without a mount point passes only because of its RAID facts; with neither,
        // there is nothing to show that it can be taken out.
        if (!member.mountPoint && !member.raid) return std::nullopt;
        request.rows.push_back(member.listKey());
        request.bsdNames.push_back(member.bsdName);
        request.disksOnTop.insert(request.disksOnTop.end(), member.disksOnTop.begin(), member.disksOnTop.end());
        addMountPoints(member, request.mountPoints);
    }
    if (request.rows.empty()) return std::nullopt;
    // Members of one set can name the same disk on top: if two both list disk5, the request must
    // carry it once.
    std::sort(request.disksOnTop.begin(), request.disksOnTop.end());
    request.disksOnTop.erase(std::unique(request.disksOnTop.begin(), request.disksOnTop.end()), request.disksOnTop.end());
    return request;
}

void DriveStore::eject(const DriveSummary& drive)
{
    if (!ejectAvailable()) return;
    if (handOverHolds(drive)) {
        // No timer clears this one: the hand-over's end does (or the next eject).
        auto states = ejectStates_;
        // The last value sets `heldByHandOver`: the task of `clearRefusalsLater` skips such a
        // refusal, and `clearHandOverRefusals` looks for exactly these.
        states[drive.listKey()] = EjectState{EjectState::Kind::refused,
                                             text("A health check is using this drive. Cancel it first."), true};
        setEjectStates(std::move(states));
        return;
    }
    const auto visible = drives();
    const auto groups = RAIDGroup::groups(visible);
    // A set with a member the user hid is never ejected in part: the
    // visible group would leave that member behind, still in the set.
    if (drive.raid) {
        const auto& setName = drive.raid->setName;
        const auto inSet = [&](const DriveSummary& d) { return d.raid && d.raid->setName == setName; };
        // Counted in the full list and in the visible one: a set of two with one member hidden
        // gives 2 against 1, and the eject is refused.
        const auto all = std::count_if(allDrives_.begin(), allDrives_.end(), inSet);
        const auto shown = std::count_if(visible.begin(), visible.end(), inSet);
        if (all != shown) {
            ejectLog().notice("eject of {} refused: a member of its set is hidden", drive.bsdName);
            auto states = ejectStates_;
            states[drive.listKey()] = EjectState{EjectState::Kind::refused, IntentProblem::partOfRAID(drive.name).message()};
            setEjectStates(std::move(states));
            clearRefusalsLater({drive.listKey()});
            return;
        }
    }
    const auto request = ejectRequest(drive, groups);
    // A drive that can't be ejected ends here without a state, so its row shows no refusal.
    if (!request) return;
    // Two ejects of one drive would each write their own outcome over the other's.
    for (const auto& row : request->rows) {
        const auto found = ejectStates_.find(row);
        if (found != ejectStates_.end() && found->second.kind == EjectState::Kind::ejecting) {
            ejectLog().info("eject of {} asked for while one runs; left to the running one", request->name);
            return;
        }
    }
    // A set that is out stays listed with its RAID facts: ejecting it again
    // would report a second eject of drives already out.
    const bool allOut = std::all_of(request->rows.begin(), request->rows.end(), [&](const ListKey& row) {
        const auto found = ejectStates_.find(row);
        return found != ejectStates_.end() && isOut(found->second);
    });
    // One row still in place is enough to go on: with one member of two out, the request runs for
    // both.
    if (allOut) {
        ejectLog().info("eject of {} asked for after it was ejected; nothing to do", request->name);
        return;
    }
    // A set goes whole or not at all: a member a hand-over holds keeps the
    // whole set in place, and its row says why.
    for (const auto& member : visible) {
        // The asked drive was already checked at the top; here only the other members of its
        // request matter, and the refusal goes to the row of the member that is held.
        if (member.listKey() == drive.listKey() || !handOverHolds(member)) continue;
        if (std::find(request->rows.begin(), request->rows.end(), member.listKey()) == request->rows.end()) continue;
        auto states = ejectStates_;
        states[member.listKey()] = EjectState{EjectState::Kind::refused,
                                              text("A health check is using this drive. Cancel it first."), true};
        setEjectStates(std::move(states));
        return;
    }
    runEject(*request);
}

// The first member stands for the set, since `eject` widens a RAID member to its whole group. If
// that member is no longer listed, nothing happens.
void DriveStore::ejectSet(const RAIDGroup& set)
{
    // The set as the panel drew it may be older than the store's: the store's
    // own list decides, through the same checks as any eject.
    if (set.drives.empty()) return;
    for (const auto& drive : drives()) {
        if (drive.listKey() == set.drives.front().listKey()) return eject(drive);
    }
}

// The rows are marked as ejecting before the work is queued, so a second eject arriving in between
// finds them and stops.
void DriveStore::runEject(const EjectRequest& request)
{
    if (!env_.ejectDisks || !env_.background || !env_.queue) return;
    auto states = ejectStates_;
    for (const auto& row : request.rows) states[row] = EjectState{EjectState::Kind::ejecting};
    setEjectStates(std::move(states));
    ejectLog().info("ejecting {} ({} drive(s))", request.name, request.rows.size());
    // The store may be gone when the work ends. The background part therefore uses only its own
    // copies, and `this` is touched on the queue, after the weak pointer still locks.
    std::weak_ptr<Alive> alive = alive_;
    env_.background->run([this, alive, request, eject = env_.ejectDisks, queue = env_.queue] {
        auto outcome = eject(request);
        queue->post([this, alive, request, outcome = std::move(outcome)] {
            if (alive.lock()) endEject(request, outcome);
        });
    });
}

// The outcome is written to the rows first. A success then gives one notification with the number
// of rows, 2 for a set of two, and a refresh; a refusal stays until its timer.
void DriveStore::endEject(const EjectRequest& request, const Ejector::Outcome& outcome)
{
    ejectLog().info("eject of {} ended: {}", request.name, outcome.description());
    applyEjectResult(request.rows, outcome);
    if (outcome.kind == Ejector::Outcome::Kind::ejected) {
        if (env_.notifier && env_.prefs) {
            NotificationTexts::driveEjected(*env_.notifier, *env_.prefs, request.name, static_cast<std::int64_t>(request.rows.size()));
        }
        scheduleRefresh();
        return;
    }
    clearRefusalsLater(request.rows);
}

void DriveStore::clearRefusalsLater(const std::vector<ListKey>& rows)
{
    // Each call takes a new number and writes it to its rows. If a row is refused under number 1
    // and again under 2, the first task finds 2 and leaves the row to the second.
    const std::uint64_t number = ++refusalsTimed_;
    for (const auto& row : rows) refusalTimers_[row] = number;
    later(ejectRefusalSeconds, [this, rows, number] {
        // Copied when the timer fires, not when it is set, so changes made during the wait aren't
        // overwritten.
        auto states = ejectStates_;
        for (const auto& row : rows) {
            // A later refusal keeps its own time.
            const auto timer = refusalTimers_.find(row);
            if (timer == refusalTimers_.end() || timer->second != number) continue;
            refusalTimers_.erase(timer);
            const auto found = states.find(row);
            // A later eject, or a refusal the hand-over's end clears, is left alone.
            if (found == states.end() || found->second.kind != EjectState::Kind::refused || found->second.heldByHandOver) {
                continue;
            }
            states.erase(found);
        }
        setEjectStates(std::move(states));
        scheduleRefresh();
    });
}

// All rows of a request share one outcome. On a refusal, a single Time Machine volume on any of
// them adds the hint to the text of every row.
void DriveStore::applyEjectResult(const std::vector<ListKey>& rows, const Ejector::Outcome& outcome)
{
    const bool ejected = outcome.kind == Ejector::Outcome::Kind::ejected;
    bool timeMachine = false;
    if (!ejected) {
        for (const auto& drive : drives()) {
            if (std::find(rows.begin(), rows.end(), drive.listKey()) == rows.end()) continue;
            if (std::any_of(drive.volumes.begin(), drive.volumes.end(), [](const auto& v) { return v.isTimeMachine; })) {
                timeMachine = true;
            }
        }
    }
    const auto refusal = ejected ? std::string() : ejectRefusalText(outcome, timeMachine);
    auto states = ejectStates_;
    for (const auto& row : rows) {
        states[row] = ejected ? EjectState{EjectState::Kind::ejected} : EjectState{EjectState::Kind::refused, refusal};
    }
    setEjectStates(std::move(states));
}

std::string DriveStore::ejectRefusalText(const Ejector::Outcome& outcome, bool timeMachine)
{
    const auto message = outcome.message();
    if (!timeMachine) return message;
    return formatted("%@ If Time Machine is backing up to it, wait for the backup to finish.", {message});
}

// A refusal or a running eject is kept whatever the list says. The other kinds last only while the
// row is listed without a mount point, so a drive that is mounted again or has left loses its
// state.
bool DriveStore::keepsEjectState(const ListKey& row, const EjectState& state, const std::vector<DriveSummary>& drives)
{
    if (state.kind == EjectState::Kind::refused || state.kind == EjectState::Kind::ejecting) return true;
    return std::any_of(drives.begin(), drives.end(),
                       [&](const DriveSummary& d) { return d.listKey() == row && !d.mountPoint; });
}

// Goes through `allDrives_`, so the row of a hidden drive is cleared too. Refusals without the
// hand-over flag are left to their timers.
void DriveStore::clearHandOverRefusals(const std::set<std::string>& endedKeys)
{
    auto states = ejectStates_;
    for (const auto& drive : allDrives_) {
        if (!drive.usbKey || !endedKeys.contains(*drive.usbKey)) continue;
        const auto found = states.find(drive.listKey());
        if (found != states.end() && found->second.kind == EjectState::Kind::refused && found->second.heldByHandOver) {
            states.erase(found);
        }
    }
    setEjectStates(std::move(states));
}

bool DriveStore::canMountAgain(const DriveSummary& drive) const
{
    if (!env_.mountAgainOverUSB) return false;
    if (!isOut(ejectState(drive)) && !drive.isNotMounted()) return false;
    if (drive.kind != DriveSummary::Kind::usb) return false;
    if (isAway(drive)) return false;
    // A member of a RAID set is never mounted again alone.
    if (drive.raid || drive.isRAIDMember) return false;
    if (!usbHandOverOffered(drive)) return false;
    // The mount takes the device without asking, so only a drive whose signature the user approved
    // before qualifies; one without a signature never does.
    return drive.usbSignature && usbApprovals_.approved.count(*drive.usbSignature) > 0;
}

void DriveStore::mountAgain(const DriveSummary& drive)
{
    if (!canMountAgain(drive) || !drive.usbKey) return;
    const std::string key = *drive.usbKey;
    if (usbReads_.count(key) > 0) {
        usbLog().info("mount again of {} asked for while a hand-over holds it; left to that one", drive.bsdName);
        return;
    }
    if (!env_.findDrive || !env_.background || !env_.queue) return;
    // Looked up before any state is changed, so a drive that is gone leaves nothing to undo.
    auto fresh = env_.findDrive(drive.bsdName);
    if (!fresh) {
        usbLog().notice("mount again of {}: no longer found", drive.bsdName);
        return;
    }
    auto states = ejectStates_;
    states[drive.listKey()] = EjectState{EjectState::Kind::mounting};
    setEjectStates(std::move(states));
    // While it runs, the hand-over holds the drive: no health read, scan or eject of it starts.
    auto reads = usbReads_;
    reads.insert(key);
    setUSBReads(std::move(reads));
    usbLog().info("mounting {} again", drive.bsdName);

    // Worked out before the job starts and passed by value, so the background work needn't read
    // the store.
    const bool available = takeOverAnswer(drive);
    std::weak_ptr<Alive> alive = alive_;
    env_.background->run([this, alive, queue = env_.queue, mount = env_.mountAgainOverUSB, fresh = std::move(*fresh),
                          key, row = drive.listKey(), name = drive.name, available] {
        const bool handedOver = mount(fresh, name, available);
        queue->post([this, alive, key, row, name, handedOver] {
            if (alive.lock()) finishMountAgain(key, row, name, handedOver);
        });
    });
}

// The hold is released and the time noted before the refresh, whose result decides: a row still
// mounting afterwards has failed, even if the device was handed over. `handedOver` only adds a log
// line.
void DriveStore::finishMountAgain(const std::string& key, const ListKey& row, const std::string& name, bool handedOver)
{
    auto reads = usbReads_;
    reads.erase(key);
    setUSBReads(std::move(reads));
    // The drive's return counts as the end of a recent hand-over for the refresh plan.
    auto recent = recentUSBReads_;
    recent[key] = env_.clock->now();
    setRecentUSBReads(std::move(recent));
    std::weak_ptr<Alive> alive = alive_;
    refresh([this, alive, row, name, handedOver] {
        if (!alive.lock()) return;
        // Pruned by the refresh: the volumes came back, or the drive left.
        const auto found = ejectStates_.find(row);
        if (found == ejectStates_.end() || found->second.kind != EjectState::Kind::mounting) return;
        if (!handedOver) usbLog().notice("mount again: {} wasn't handed over", name);
        auto states = ejectStates_;
        states[row] = EjectState{EjectState::Kind::mountFailed};
        setEjectStates(std::move(states));
    });
}

} // namespace Pelloran
