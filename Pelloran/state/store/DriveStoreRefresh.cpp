#include "Pelloran/state/store/DriveStore.h"

#include "Pelloran/rules/model/SameDrive.h"
#include "Pelloran/state/shell/Prefs.h"
#include "Support/Logger.h"

#include <algorithm>

namespace Pelloran {

namespace {

const Support::Logger& refreshLog()
{
    static const Support::Logger logger{"refresh"};
    return logger;
}

} // namespace

// ---- Refresh.

void DriveStore::refresh(std::function<void()> done, bool wakeSleepingDrives)
{
    if (!env_.readDrives || !env_.background || !env_.queue) {
        if (done) done();
        return;
    }
    USBReports copied = usbReports_;
    const Support::Date readStarted = env_.clock->now();
    const Support::Duration startedUptime = env_.clock->uptime();
    ++refreshOrder_.issued;
    changed(Field::refreshOrder);
    const std::int64_t number = refreshOrder_.issued;

    DriveReadPass::Options options;
    options.wakeSleepingDrives = wakeSleepingDrives;
    options.previous = lastRead_;
    options.awayAfterHandOver = usbUnreturned_;

    std::weak_ptr<Alive> alive = alive_;
    auto read = env_.readDrives;
    auto loadReadings = readingsLoader();
    auto* queue = env_.queue;
    env_.background->run([=, this, done = std::move(done)]() mutable {
        DriveReading reading = read(copied, true, options);
        ReadingsLoad load = loadReadings ? loadReadings() : ReadingsLoad{};
        queue->post([=, this, reading = std::move(reading), load = std::move(load), done = std::move(done)]() mutable {
            if (!alive.lock()) return;
            apply(number, readStarted, startedUptime, std::move(copied), std::move(reading), std::move(load));
            if (done) done();
        });
    });
}

void DriveStore::awaitRefresh(std::function<void()> done)
{
    if (done) refreshWaiters_.push_back(std::move(done));
}

std::vector<std::string> DriveStore::mountChanges(const std::vector<DriveSummary>& before,
                                                  const std::vector<DriveSummary>& after)
{
    const auto word = [](const DriveSummary& d) -> std::string {
        if (d.isNotMounted()) return "not mounted";
        return d.mountPoint ? "mounted" : "no volumes";
    };
    // Each row of the new list is compared with the row it was (SameDrive):
    // a drive kept listed after a hand-over is never compared with another
    // that reports its serial.
    const SameDrive same(after);
    std::vector<std::string> lines;
    for (const auto& drive : after) {
        if (drive.isSystemDisk()) continue;
        const auto old = std::find_if(before.begin(), before.end(),
                                      [&](const DriveSummary& d) { return same.owns(drive, SameDrive::Mark::of(d)); });
        if (old == before.end()) continue;
        if (old->isNotMounted() == drive.isNotMounted()) continue;
        lines.push_back(drive.bsdName + ": " + word(*old) + " \u2192 " + word(drive));
    }
    return lines;
}

// A large history takes a while to read: a read that starts while the list
// is empty reads the file on its background work too.
std::function<DriveStore::ReadingsLoad()> DriveStore::readingsLoader() const
{
    if (!readingHistory_->needsLoad()) return {};
    return [file = readingHistory_->file(), ticket = readingHistory_->loadTicket(), now = env_.clock->now()] {
        ReadingsLoad load{ReadingsFile::load(file, now), ticket, {}};
        load.rows = rowsOfEachDrive(load.loaded->readings);
        return load;
    };
}

void DriveStore::showAsRead(const std::vector<DriveSummary>& read, std::vector<Reading> readings)
{
    // The order of a refresh's apply: the history first, then the drives
    // with what it shows of each.
    setReadings(std::move(readings));
    setAllDrives(decorate(read));
    const auto visible = drives();
    if (visible.empty()) setSelectedID(std::nullopt);
    else setSelectedDrive(visible.front());
    assign(lastRefresh_, std::optional<Support::Date>(env_.clock->now()), Field::lastRefresh);
    updateSystemStats();
}

void DriveStore::tellIfReadingsChanged(std::uint64_t versionBefore)
{
    if (readingHistory_->version() != versionBefore) changed(Field::readings);
}

void DriveStore::loadReadingsIfEmpty(Support::Date now, ReadingsLoad load)
{
    const auto before = readingHistory_->version();
    if (load.loaded) {
        const Reading* loadedList = load.loaded->readings.data();
        const bool adopted = readingHistory_->adopt(std::move(*load.loaded), load.ticket);
        // The rows found with the load point into the list, unless it was not taken.
        if (adopted && !readings().empty() && readings().data() == loadedList) {
            rowsCache_ = {readingHistory_->version(), std::move(load.rows)};
        }
    }
    // Still empty (the read started with readings in memory, or "Delete all"
    // came since its load): read the file here, which is then small or gone.
    readingHistory_->load(now);
    tellIfReadingsChanged(before);
}

void DriveStore::recordReadings(Support::Date now)
{
    // The list stays as it is while readings.json is written from it; the
    // round follows as soon as the write is done.
    if (readingHistory_->isSaving()) {
        roundAfterSave_ = true;
        return;
    }
    // A keep-days of 0 or less never empties the history: at least one day is kept.
    const std::int64_t keepDays = env_.prefs ? env_.prefs->keepDays() : 1;
    // A drive kept as it was because it sleeps, or away after its hand-over,
    // was not read: it gives no reading.
    std::vector<DriveSummary> read;
    for (const auto& drive : allDrives_) {
        if (std::find(unread_.begin(), unread_.end(), drive.id) == unread_.end()) read.push_back(drive);
    }
    const auto before = readingHistory_->version();
    const bool changedList = readingHistory_->appendHourly(read, keepDays, system_, now);
    tellIfReadingsChanged(before);
    if (changedList) saveReadings(now);
}

// readings.json is written on background work: the whole history is
// re-encoded and flushed to disk, which would hold up the window.
void DriveStore::saveReadings(Support::Date now)
{
    auto save = readingHistory_->beginSave(now);
    if (!save) return;
    if (!env_.background || !env_.queue) {
        (*save)();
        readingHistory_->finishSave();
        return;
    }
    std::weak_ptr<Alive> alive = alive_;
    auto* queue = env_.queue;
    env_.background->run([this, alive, queue, save = std::move(*save)] {
        save();
        queue->post([this, alive] {
            if (!alive.lock()) return;
            readingHistory_->finishSave();
            if (!roundAfterSave_) return;
            roundAfterSave_ = false;
            recordReadings(env_.clock->now());
        });
    });
}

void DriveStore::apply(std::int64_t number, Support::Date readStarted, Support::Duration startedUptime,
                       USBReports copiedReports, DriveReading reading, ReadingsLoad load)
{
    const double elapsed = env_.clock->secondsSince(startedUptime);
    const bool shown = refreshOrder_.applied < number;
    if (shown) refreshOrder_.applied = number;
    changed(Field::refreshOrder);
    if (elapsed > slowRefreshSeconds) {
        refreshLog().notice("refresh {} took {:.1f} s; {}", number, elapsed, shown ? "shown" : "dropped, a later one was shown");
    }
    if (!shown) return;

    const Support::Date now = env_.clock->now();
    loadReadingsIfEmpty(now, std::move(load));
    lastRead_ = reading.summaries;
    unread_ = std::move(reading.unread);
    // A drive that did not come back after its hand-over is back once the
    // read finds its report's drive attached again.
    const std::set<std::string> staleKeys(reading.staleReportKeys.begin(), reading.staleReportKeys.end());
    const auto unreturnedBefore = usbUnreturned_.size();
    std::erase_if(usbUnreturned_, [&](const std::string& key) {
        return copiedReports.count(key) > 0 && staleKeys.count(key) == 0;
    });
    if (usbUnreturned_.size() != unreturnedBefore) changed(Field::usbUnreturned);
    takeHandOverSwitch(reading);
    std::vector<DriveSummary> list = decorate(reading.summaries);

    // Drives away for a USB hand-over stay listed at their old place.
    for (std::size_t index = 0; index < allDrives_.size(); ++index) {
        const auto& previous = allDrives_[index];
        if (!previous.usbKey || usbReads_.count(*previous.usbKey) == 0) continue;
        const bool listed = std::any_of(list.begin(), list.end(),
                                        [&](const DriveSummary& d) { return d.usbKey && *d.usbKey == *previous.usbKey; });
        if (listed) continue;
        list.insert(list.begin() + static_cast<std::ptrdiff_t>(std::min(index, list.size())), previous);
    }

    const bool isFirstRead = !lastRefresh_.has_value();
    for (const auto& line : mountChanges(allDrives_, list)) refreshLog().notice("{}", line);

    RefreshPlan::Inputs inputs;
    inputs.previous = allDrives_;
    inputs.drives = list;
    inputs.selectedID = selectedID_;
    inputs.selectedListKey = selectedListKey_;
    inputs.selectionKey = selectionKey_;
    inputs.knownUSB = {previousUSBKeys_.begin(), previousUSBKeys_.end()};
    inputs.reading = usbReads_;
    inputs.recentReads = recentUSBReads_;
    inputs.arrival = arrival_;
    inputs.isFirstRead = isFirstRead;
    for (const auto& [key, report] : usbReports_) inputs.reports.insert(key);
    for (const auto& [key, scan] : usbScans_) inputs.scans.insert(key);
    inputs.unreturned = usbUnreturned_;
    inputs.readStarted = readStarted;
    inputs.now = now;
    inputs.checksOnArrival = [this](const DriveSummary& d) { return checksOnArrival(d); };
    const RefreshPlan plan = RefreshPlan::make(std::move(inputs));

    assign(selectionKey_, plan.selectionKey, Field::selectionKey);
    setAllDrives(list);
    setSelection(plan.selectedID, plan.selectedListKey);

    postAlerts(allDrives_);

    assign(previousUSBKeys_, plan.knownUSB, Field::previousUSBKeys);
    if (plan.arriving) {
        setArrival(plan.arriving->card);
        if (plan.arriving->card.autoRead) {
            startUSBRead(plan.arriving->drive, true);
        } else if (env_.driveChecked) {
            env_.driveChecked(plan.arriving->drive);
        }
    }
    if (plan.closesArrival) setArrival(std::nullopt);
    setRecentUSBReads(plan.recentReads);

    // Reports and scans of drives no longer listed go; so do reports the read
    // found belong to another drive now, except a drive away for a USB
    // hand-over, or one that has not come back from it: it is still listed,
    // and comes back as itself.
    std::set<std::string> droppedReports = plan.droppedReports;
    for (const auto& key : reading.staleReportKeys) {
        if (usbReads_.count(key) == 0 && usbUnreturned_.count(key) == 0) droppedReports.insert(key);
    }
    for (const auto& key : droppedReports) usbReports_.erase(key);
    changed(Field::usbReports);
    if (!plan.droppedScans.empty()) {
        auto scans = usbScans_;
        for (const auto& key : plan.droppedScans) scans.erase(key);
        setUSBScans(std::move(scans));
    }

    // USB read states stay for drives listed, reading or recently read.
    std::set<std::string> keep(usbReads_.begin(), usbReads_.end());
    for (const auto& drive : list) {
        if (drive.usbKey) keep.insert(*drive.usbKey);
    }
    for (const auto& [key, ended] : recentUSBReads_) keep.insert(key);
    auto states = usbReadStates_;
    std::erase_if(states, [&](const auto& entry) { return keep.count(entry.first) == 0; });
    setUSBReadStates(std::move(states));
    auto cancelled = cancelledUSBReads_;
    std::erase_if(cancelled, [&](const auto& entry) { return keep.count(entry.first) == 0; });
    setCancelledUSBReads(std::move(cancelled));

    // Eject states: a refusal or an eject under way stays; the others only
    // while the drive is listed without a mount point.
    auto ejects = ejectStates_;
    std::erase_if(ejects, [&](const auto& entry) { return !keepsEjectState(entry.first, entry.second, list); });
    setEjectStates(std::move(ejects));

    assign(lastRefresh_, std::optional<Support::Date>(now), Field::lastRefresh);
    updateSystemStats();
    recordReadings(now);
    publishSharedState();

    // The selection settles last. Only a visible drive is chosen as the
    // fallback, as everywhere else a selection is made.
    if (!RefreshPlan::listsSelection(list, selectedID_, selectedListKey_)) {
        const bool awayForRead = selectedID_ && selectionKey_ && selectionKey_->usb && usbReads_.count(*selectionKey_->usb) > 0;
        if (!awayForRead) {
            const auto visible = drives();
            if (visible.empty()) setSelectedID(std::nullopt);
            else setSelectedDrive(visible.front());
        }
    }

    auto waiters = std::move(refreshWaiters_);
    refreshWaiters_.clear();
    for (auto& waiter : waiters) waiter();
}

} // namespace Pelloran
