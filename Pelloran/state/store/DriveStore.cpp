/*
 * Keeps the drive list and what follows from it on one thread, with slow drive reads pushed to
 * background work. A live store's constructor starts the first read and landFirstRead() fills the
 * store from it; start(), called separately, adds the refresh, the timers and the disk watch. Most
 * setters end in changed(), which tells the observers, or only notes the field while the first
 * read lands. Lookups work the visible list out afresh from allDrives_ and the hidden list, so no
 * second copy can go stale. Callbacks that may outlive the store hold a weak pointer to alive_ and
 * do nothing once it has expired.
 */
#include "Pelloran/state/store/DriveStore.h"

#include "Pelloran/rules/model/DriveLine.h"
#include "Pelloran/rules/model/FinishSummary.h"
#include "Pelloran/rules/model/HiddenDrives.h"
#include "Pelloran/rules/model/SharedFiles.h"
#include "Pelloran/state/shell/AppLink.h"
#include "Pelloran/state/shell/Prefs.h"
#include "Pelloran/state/store/DiskWatch.h"
#include "Pelloran/state/widgetmodel/DeepLink.h"
#include "Pelloran/state/widgetmodel/HealthEntry.h"
#include "Platform/defaults/UserDefaults.h"
#include "Platform/smart/BlockStatistics.h"
#include "Platform/system/SystemInfo.h"
#include "Support/Logger.h"

#include <algorithm>
#include <iterator>
#include <chrono>
#include <cmath>
#include <unicode/unistr.h>

namespace Pelloran {

namespace {

Support::Duration seconds(double value)
{
    return std::chrono::duration_cast<Support::Duration>(std::chrono::duration<double>(value));
}

// Whether `text` holds `part`, ignoring case as the user's language folds it.
bool containsIgnoringCase(const std::string& text, const std::string& part)
{
    // Both sides go through ICU's default case folding, which is full folding: "STRASSE" and
    // "straße" both become "strasse" and so match.
    icu::UnicodeString haystack = icu::UnicodeString::fromUTF8(text);
    icu::UnicodeString needle = icu::UnicodeString::fromUTF8(part);
    haystack.foldCase();
    needle.foldCase();
    return haystack.indexOf(needle) >= 0;
}

std::vector<std::string> hiddenList(const Prefs* prefs)
{
    // Without preferences nothing is hidden, and drives() returns the whole list.
    return prefs ? prefs->hiddenDrives() : std::vector<std::string>{};
}

} // namespace

// ---- Creation.

DriveStore::DriveStore(Environment environment, bool live) : env_(std::move(environment))
{
    // Wording the environment leaves out falls back to the built-in functions, so these three can
    // be called without a check later.
    if (!env_.lineWording.driveLine) env_.lineWording.driveLine = Pelloran::driveLine;
    if (!env_.lineWording.raidSentence) env_.lineWording.raidSentence = Pelloran::raidSentence;
    if (!env_.forecastSentence) env_.forecastSentence = Pelloran::forecastSentence;
    launchedAt_ = env_.clock->now();
    if (env_.defaults) {
        if (const auto saved = env_.defaults->stringArray(approvedUSBKey)) {
            // Put in directly rather than through setUSBApprovals(), which would write the list
            // just read straight back to the settings.
            usbApprovals_.approved.insert(saved->begin(), saved->end());
        }
    }
    readingHistory_ = std::make_unique<ReadingHistory>(env_.readingsFile);
    scanSession_ = std::make_unique<ScanSession>(env_.scanSession);
    scanLog_ = env_.scanLog ? env_.scanLog : ScanLog::shared();
    // A read needs a reader, a background to run on and a queue to come back through; with one of
    // them absent the store stays empty and firstReadPending_ stays false.
    if (!live || !env_.readDrives || !env_.background || !env_.queue) return;

    // The first read runs away from the store's thread, so a drive that does
    // not answer never holds up the start; the store is empty until it lands.
    // readings.json is read there too.
    firstReadPending_ = true;
    // The background task works on copies taken here. It only passes `this` on, and the store is
    // touched after alive.lock() succeeds back on the queue. That check and the destructor share
    // the store's thread, so the store cannot go between the check and the call.
    std::weak_ptr<Alive> alive = alive_;
    auto read = env_.readDrives;
    auto loadReadings = readingsLoader();
    auto* queue = env_.queue;
    env_.background->run([this, alive, read, loadReadings, queue] {
        // At launch nothing was read before; a drive that sleeps stays asleep.
        DriveReadPass::Options options;
        options.wakeSleepingDrives = false;
        DriveReading reading = read(USBReports{}, true, options);
        ReadingsLoad load = loadReadings ? loadReadings() : ReadingsLoad{};
        queue->post([this, alive, reading = std::move(reading), load = std::move(load)]() mutable {
            if (alive.lock()) landFirstRead(std::move(reading), std::move(load));
        });
    });
}

DriveStore::~DriveStore()
{
    watch_.reset(); // no disk event reaches the store from here on
    if (env_.scheduler) {
        // Only timers whose id was kept are cancelled. One-off tasks from later() may still fire,
        // but they find alive_ expired and do nothing.
        for (auto task : {pendingTask_, pollerTask_, tickerTask_, samplerTask_}) {
            if (task) env_.scheduler->cancel(*task);
        }
    }
}

// Takes the constructor's read on the store's thread. The order matters: the list must be in place
// before the selection and the system figures, which look drives up in it, and the stored readings
// must be loaded before decorate(), which draws forecasts from them.
void DriveStore::landFirstRead(DriveReading reading, ReadingsLoad load)
{
    firstReadPending_ = false;
    // A refresh that was applied first saw newer facts: keep them.
    if (refreshOrder_.applied > 0) return;
    const Support::Date now = env_.clock->now();
    // The window shows what it is told of at once: told of the drives before
    // the read's time, readings and figures are in, it would build its page
    // twice at launch, the first time with half of it.
    heldChanges_.emplace();
    // Copied, not moved: the same summaries go into the list below and are decorated later, while
    // lastRead_ keeps them as they were read.
    lastRead_ = reading.summaries;
    unread_ = std::move(reading.unread);
    takeHandOverSwitch(reading);
    setAllDrives(std::move(reading.summaries));

    const auto visible = drives();
    auto chosen = visible.begin();
    if (const auto* wanted = LaunchFacts::value(env_.arguments, "--drive")) {
        // Takes the first visible drive whose name contains the argument, so "back" finds "My
        // Backup". Without a match the first visible drive is chosen, as if no argument had been
        // given.
        chosen = std::find_if(visible.begin(), visible.end(),
                              [&](const DriveSummary& d) { return containsIgnoringCase(d.name, *wanted); });
        if (chosen == visible.end()) chosen = visible.begin();
    }
    if (chosen != visible.end()) setSelectedDrive(*chosen);
    else setSelectedID(std::nullopt);

    assign(lastRefresh_, std::optional<Support::Date>(now), Field::lastRefresh);
    updateSystemStats();
    loadReadingsIfEmpty(now, std::move(load));
    setAllDrives(decorate(allDrives_));
    recordReadings(now);
    // Taken out and switched off before anyone is told, or changed() would only note each field
    // again. The list was set twice above, yet observers hear of it once.
    const auto held = std::move(*heldChanges_);
    heldChanges_.reset();
    for (const Field field : held) changed(field);

    // Moved out first, so a waiter that asks to wait again joins the next refresh instead of
    // growing the list being walked.
    auto waiters = std::move(refreshWaiters_);
    refreshWaiters_.clear();
    for (auto& waiter : waiters) waiter();
}

std::function<DriveReading(const USBReports&, bool, const DriveReadPass::Options&)>
DriveStore::readerFor(std::shared_ptr<const DriveReadPass> pass)
{
    // The returned function shares ownership of the pass, so a read under way in the background
    // keeps it alive even when its other owners have let go.
    return [pass](const USBReports& reports, bool readLiveATA, const DriveReadPass::Options& options) {
        auto result = pass->run(reports, readLiveATA, options);
        return DriveReading{std::move(result.summaries), std::move(result.staleReportKeys), std::move(result.unread),
                            result.usbAccessAvailable, std::move(result.usbHandOverKeys)};
    };
}

std::unique_ptr<DriveStore> DriveStore::sample(Environment environment, const std::vector<DriveSummary>& drives)
{
    auto store = std::make_unique<DriveStore>(std::move(environment), false);
    // Must come before the approvals are emptied: while approvals persist, the next call would
    // save the empty list over the person's own.
    store->setPersistsApprovals(false);
    store->setUSBApprovals({});
    store->setAllDrives(drives);
    const auto visible = store->drives();
    if (!visible.empty()) store->setSelectedDrive(visible.front());
    auto speeds = store->speeds_;
    auto history = store->history_;
    auto peaks = store->peaks_;
    for (const auto& drive : visible) {
        const double base = drive.kind == DriveSummary::Kind::usb ? 30.0 : 120.0;
        std::vector<Speed> samples;
        samples.reserve(historyLength);
        for (std::size_t i = 0; i < historyLength; ++i) {
            // A wave between 0.5 and 1.5 times the base. With base 120 it starts at 60 million (i
            // = 0) and stays within 180 million, under the peak of 192 million set below; with the
            // USB base of 30 it runs from 15 to 45 million under a peak of 48 million.
            const double read = base * (std::fabs(std::sin(static_cast<double>(i) / 5.0)) + 0.5) * 1'000'000.0;
            // In each run of 17 samples the first 6 (i = 0 to 5, 17 to 22 and so on) are a burst
            // of writing and the other 11 are near idle. The burst stays below the write peak of
            // 210 million.
            const double write = i % 17 < 6 ? 180'000'000.0 : 4'000'000.0;
            samples.push_back({read, write});
        }
        speeds[drive.bsdName] = samples.back();
        history[drive.bsdName] = std::move(samples);
        peaks[drive.bsdName] = Speed{base * 1'600'000.0, 210'000'000.0};
    }
    store->speeds_ = std::move(speeds);
    store->history_ = std::move(history);
    store->peaks_ = std::move(peaks);
    store->changed(Field::history);
    store->changed(Field::speeds);
    store->changed(Field::peaks);
    return store;
}

// ---- Observation.

DriveStore::ObserverId DriveStore::observe(Observer observer)
{
    const ObserverId id = nextObserver_++;
    observers_.emplace(id, std::move(observer));
    return id;
}

void DriveStore::removeObserver(ObserverId id) { observers_.erase(id); }

void DriveStore::changed(Field which)
{
    if (heldChanges_) {
        if (std::find(heldChanges_->begin(), heldChanges_->end(), which) == heldChanges_->end()) heldChanges_->push_back(which);
        return;
    }
    // Observers may add or remove observers while they are told.
    const auto current = observers_;
    for (const auto& [id, observer] : current) {
        // The round walks a copy, and this look at the live map skips an observer that an earlier
        // one removed in the same round. One added during the round hears only from the next
        // change on.
        if (observers_.count(id) > 0) observer(which);
    }
}

void DriveStore::setAllDrives(std::vector<DriveSummary> drives) { assign(allDrives_, std::move(drives), Field::allDrives); }
void DriveStore::setSelectedID(std::optional<std::string> id)
{
    // The same id keeps the row it was chosen on.
    if (id == selectedID_) return;
    setSelection(std::move(id), std::nullopt);
}
void DriveStore::setSelectedDrive(const DriveSummary& drive) { setSelection(drive.id, drive.listKey()); }
void DriveStore::setSelection(std::optional<std::string> id, std::optional<ListKey> listKey)
{
    // Both parts are compared because two drives can share an id: moving between their rows is a
    // change although the id stays the same.
    if (selectedID_ == id && selectedListKey_ == listKey) return;
    selectedID_ = std::move(id);
    selectedListKey_ = std::move(listKey);
    changed(Field::selectedID);
}
void DriveStore::setArrival(std::optional<StoreArrival> arrival) { assign(arrival_, std::move(arrival), Field::arrival); }
void DriveStore::setEjectStates(std::map<ListKey, EjectState> states)
{
    assign(ejectStates_, std::move(states), Field::ejectStates);
}
void DriveStore::setUSBReadStates(std::map<std::string, USBReadState> states)
{
    assign(usbReadStates_, std::move(states), Field::usbReadStates);
}
void DriveStore::setUSBReads(std::set<std::string> keys)
{
    std::set<std::string> ended;
    // Keys in the old set but not in the new one are hand-overs that have ended: going from {a, b}
    // to {b} gives {a}. This must be worked out before assign() replaces the old set; the refusals
    // are cleared after it, when usbReads_ is already current.
    std::set_difference(usbReads_.begin(), usbReads_.end(), keys.begin(), keys.end(), std::inserter(ended, ended.end()));
    assign(usbReads_, std::move(keys), Field::usbReads);
    if (!ended.empty()) clearHandOverRefusals(ended);
}
void DriveStore::setRecentUSBReads(std::map<std::string, Support::Date> reads)
{
    assign(recentUSBReads_, std::move(reads), Field::recentUSBReads);
}
void DriveStore::setCancelledUSBReads(std::map<std::string, USBStep> steps)
{
    assign(cancelledUSBReads_, std::move(steps), Field::cancelledUSBReads);
}
void DriveStore::setUSBScans(std::map<std::string, DriveKit::SurfaceScan::Result> scans)
{
    usbScans_ = std::move(scans); // scan results have no equality: always told
    changed(Field::usbScans);
}
void DriveStore::setUSBReports(USBReports reports)
{
    usbReports_ = std::move(reports);
    changed(Field::usbReports);
}
void DriveStore::setReadings(std::vector<Reading> readings)
{
    // Compared here because the list lives in ReadingHistory, not in a field that assign() could
    // compare and replace.
    if (readings == readingHistory_->readings()) return;
    readingHistory_->replace(std::move(readings));
    changed(Field::readings);
}
void DriveStore::setLastRefresh(std::optional<Support::Date> date) { assign(lastRefresh_, date, Field::lastRefresh); }

void DriveStore::deleteAllReadings()
{
    // Noted before the deletion, which would make the answer false every time. deleteAll() runs
    // even on an empty list, but observers are told only when there was something to lose.
    const bool had = !readingHistory_->readings().empty();
    readingHistory_->deleteAll();
    if (had) changed(Field::readings);
}
void DriveStore::setSpeedData(std::map<std::string, Speed> speeds, std::map<std::string, std::vector<Speed>> history,
                              std::map<std::string, Speed> peaks)
{
    // Told one after another: an observer that hears of the speeds still sees the old history and
    // peaks, and has the full set only at the last of the three.
    assign(speeds_, std::move(speeds), Field::speeds);
    assign(history_, std::move(history), Field::history);
    assign(peaks_, std::move(peaks), Field::peaks);
}
void DriveStore::setPersistsApprovals(bool persists) { assign(persistsApprovals_, persists, Field::persistsApprovals); }

void DriveStore::setUSBApprovals(USBApprovals approvals)
{
    assign(usbApprovals_, std::move(approvals), Field::usbApprovals);
    if (!persistsApprovals_ || !env_.defaults) return;
    // Saved on every assignment, also an unchanged one.
    env_.defaults->set(approvedUSBKey, nlohmann::json(std::vector<std::string>(usbApprovals_.approved.begin(),
                                                                                usbApprovals_.approved.end())));
    env_.defaults->remove(optedOutUSBKey);
}

void DriveStore::requestAbout()
{
    ++aboutRequests_;
    changed(Field::aboutRequests);
}
void DriveStore::requestSettings()
{
    ++settingsRequests_;
    changed(Field::settingsRequests);
}
void DriveStore::requestDrive()
{
    ++driveRequests_;
    changed(Field::driveRequests);
}
void DriveStore::chooseDrive(const DriveSummary& drive)
{
    setSelectedDrive(drive);
    ++driveChoices_;
    // Needed when the row was already selected, since setSelectedDrive() then tells nobody
    // although the counter went up. For a new row observers hear of the selection twice, the first
    // time with the old count.
    changed(Field::selectedID);
}

// ---- Lookups.

std::vector<DriveSummary> DriveStore::drives() const
{
    const auto hidden = hiddenList(env_.prefs);
    // Built once for the whole loop, and from the full list, so drives are told apart with the
    // hidden ones in view as well.
    const SameDrive same(allDrives_);
    std::vector<DriveSummary> visible;
    visible.reserve(allDrives_.size());
    for (const auto& drive : allDrives_) {
        if (!HiddenDrives::isHidden(drive, hidden, same)) visible.push_back(drive);
    }
    return visible;
}

std::vector<Reading> DriveStore::readings(const DriveSummary& drive) const
{
    return readingsOfDrive(readings(), drive, allDrives_);
}

std::optional<DriveSummary> DriveStore::selectedDrive() const
{
    const auto visible = drives();
    if (visible.empty()) return std::nullopt;
    if (selectedID_) {
        // A chosen drive that is hidden or gone gives way to the first visible one. selectedID_
        // itself is not changed here, so if it still holds when the drive is listed again, the
        // same choice counts.
        if (auto selected = DriveSummary::withID(visible, *selectedID_, selectedListKey_)) return selected;
    }
    return visible.front();
}

std::optional<DriveSummary> DriveStore::internalDrive() const
{
    for (const auto& drive : drives()) {
        if (drive.isSystemDisk()) return drive;
    }
    return std::nullopt;
}

std::optional<DriveSummary> DriveStore::worstDrive() const
{
    std::optional<DriveSummary> worst;
    for (const auto& drive : drives()) {
        // Passed over, so a list with nothing but limited drives gives no worst drive. Below, the
        // comparison is strict: of two equally severe drives the one listed first stays.
        if (drive.tier == Tier::limited) continue;
        if (!worst || severityRank(drive.tier) > severityRank(worst->tier)) worst = drive;
    }
    return worst;
}

bool DriveStore::checksOnArrival(const DriveSummary& drive) const
{
    const bool autoCheck = env_.prefs && env_.prefs->autoCheckUSB();
    const bool offers = drive.offersUSBCheck(usbHandOverOffered(drive));
    // A drive without a signature cannot have been approved, so it is not checked by itself
    // whatever the preference says. All the conditions must hold together; at exactly 120 s after
    // launch the grace period still applies.
    const bool approved = drive.usbSignature && usbApprovals_.approved.count(*drive.usbSignature) > 0;
    const bool pastGrace = Support::secondsBetween(env_.clock->now(), launchedAt_) > arrivalGraceSeconds;
    return autoCheck && offers && approved && pastGrace && drive.tier == Tier::limited;
}

std::optional<std::int64_t> DriveStore::recentReadings(const DriveSummary& drive) const
{
    // 2,592,000 s are 30 days of 86,400 s, and a reading exactly that old still counts. The search
    // starts from the current temperature, so a drive with no stored readings gives that one, and
    // the result is empty only when neither is known.
    const Support::Date cutOff = env_.clock->now() - std::chrono::seconds(2'592'000);
    std::optional<std::int64_t> hottest = drive.temperatureC;
    const SameDrive same(allDrives_);
    for (const auto& reading : readings()) {
        if (reading.date < cutOff || !reading.temperatureC || !reading.isOf(drive, same)) continue;
        if (!hottest || *reading.temperatureC > *hottest) hottest = reading.temperatureC;
    }
    return hottest;
}

void DriveStore::updateSystemStats()
{
    if (!env_.systemInfo || !env_.blockStatistics) return;
    // internalDrive() looks only at visible drives, so while the system disk is hidden the sample
    // is taken without a device name.
    const auto internal = internalDrive();
    const SystemStats fresh = SystemStats::sample(*env_.systemInfo, *env_.blockStatistics,
                                                  internal ? std::optional<std::string>(internal->bsdName) : std::nullopt);
    assign(system_, SystemStats::keeping(system_, fresh), Field::system);
}

// ---- Links.

std::optional<DriveStore::LinkTarget> DriveStore::drive(const std::string& url, const std::vector<DriveSummary>& drives)
{
    // The scheme is compared exactly: "Pelloran://" is not the application's.
    if (url.compare(0, AppLink::scheme.size(), AppLink::scheme) != 0) return std::nullopt;
    const auto link = AppLink::parse(url);
    if (!link) return std::nullopt;
    LinkTarget target;
    // A link without an id is still the application's: it gives a target with no drive, where a
    // foreign URL gives no target at all.
    if (!link->id) return target;
    for (const auto& candidate : drives) {
        if (SameDrive::answersTo(candidate, *link->id)) {
            target.drive = candidate;
            break;
        }
    }
    // The flag needs a drive that was found and can be benchmarked; otherwise a benchmark link
    // acts as a plain drive link.
    if (link->kind == AppLink::Kind::benchmark && target.drive) target.benchmark = canBenchmark(*target.drive);
    return target;
}

bool DriveStore::open(const std::string& url, const std::function<void(const ListKey&)>& requestBenchmark)
{
    const auto target = drive(url, drives());
    if (!target) return false;
    if (target->drive) {
        setSelectedDrive(*target->drive);
        if (target->benchmark && requestBenchmark) requestBenchmark(target->drive->listKey());
    }
    // Raised also when the link names no drive, or one that is hidden or not listed: the selection
    // then stays as it was and the call still returns true.
    requestDrive();
    return true;
}

// ---- Timers.

std::optional<Support::Scheduler::TaskId> DriveStore::later(double delaySeconds, std::function<void()> task)
{
    // Without a scheduler nothing is set and the caller gets no id. The loops below rearm
    // themselves through this method, so they simply do not run then.
    if (!env_.scheduler) return std::nullopt;
    std::weak_ptr<Alive> alive = alive_;
    return env_.scheduler->schedule(seconds(delaySeconds), [alive, task = std::move(task)] {
        if (alive.lock()) task();
    });
}


// ---- Start and loops.

void DriveStore::start()
{
    if (started_) return;
    // These launches leave started_ false, so started() goes on reporting a store that was never
    // set going.
    if (env_.launch.isRenderLaunch || env_.launch.isScanDemo) return;
    started_ = true;

    if (env_.prefs) {
        std::weak_ptr<Alive> alive = alive_;
        // The preferences hold this callback and may call it after the store has gone, hence the
        // check before `this` is used.
        env_.prefs->setOnHiddenDrivesChange([this, alive] {
            if (alive.lock()) publishSharedState();
        });
    }
    refresh();
    runPoller();
    runSystemTicker();
    if (env_.startWritesSampling) env_.startWritesSampling();
    startWatching();
    if (LaunchFacts::hasArgument(env_.arguments, "--cycle-drives")) {
        later(0.9, [this] { runCycleDrives(0); });
    }
    if (LaunchFacts::hasArgument(env_.arguments, "--demo-guide")) {
        later(2.0, [this] { runDemoGuide(); });
    }
    if (LaunchFacts::hasArgument(env_.arguments, "--demo-arrival")) {
        later(2.0, [this] { runDemoArrival(); });
    }
}

void DriveStore::runPoller()
{
    const std::int64_t minutes = env_.prefs ? env_.prefs->checkMinutes() : 1;
    // A setting of 0 or less counts as one minute, and 15 gives 900 s. The next wait begins only
    // when the refresh has been applied or dropped, so a slow read is not overtaken by its own
    // timer, and the preference is read again each round. The id is cleared first because this
    // task has already fired.
    pollerTask_ = later(static_cast<double>(std::max<std::int64_t>(1, minutes)) * 60.0, [this] {
        pollerTask_.reset();
        std::weak_ptr<Alive> alive = alive_;
        refresh([this, alive] {
            if (alive.lock()) runPoller();
        });
    });
}

void DriveStore::runSystemTicker()
{
    // Rearmed after each sample, so ticks cannot pile up, and the new id replaces the spent one
    // for the destructor to cancel.
    tickerTask_ = later(systemTickSeconds, [this] {
        updateSystemStats();
        runSystemTicker();
    });
}

void DriveStore::runCycleDrives(int step)
{
    const auto visible = drives();
    // The step wraps around the visible list: with 5 drives, step 7 selects index 2. An empty list
    // selects nothing but still uses up the step, and the cycle ends after 12 steps (0 to 11), 0.9
    // s apart.
    if (!visible.empty()) setSelectedDrive(visible[static_cast<std::size_t>(step) % visible.size()]);
    if (step + 1 < 12) later(0.9, [this, step] { runCycleDrives(step + 1); });
}

void DriveStore::runDemoArrival()
{
    for (const auto& drive : drives()) {
        // The first drive that is neither the system disk nor inside the computer gets the card,
        // and the loop ends with it; with no such drive nothing is shown. The card is set before a
        // health read starts, and that read starts only when checksOnArrival() allows it.
        if (drive.isSystemDisk() || drive.isInsideComputer()) continue;
        const bool automatic = checksOnArrival(drive);
        setArrival(StoreArrival{drive.id, env_.clock->now(), drive.usbKey, automatic});
        if (automatic) startUSBRead(drive, true);
        return;
    }
}

} // namespace Pelloran
