#pragma once

#include "Pelloran/state/alerts/AlertPlan.h"
#include "Pelloran/rules/eject/Ejector.h"
#include "Pelloran/rules/handover/USBHealth.h"
#include "Pelloran/rules/model/DriveSummary.h"
#include "Pelloran/rules/model/HistoryApplication.h"
#include "Pelloran/rules/model/RAIDGroup.h"
#include "Pelloran/rules/model/Reading.h"
#include "Pelloran/rules/model/ReadingHistory.h"
#include "Pelloran/rules/model/ReadingsFile.h"
#include "Pelloran/rules/model/SystemStats.h"
#include "Pelloran/rules/scan/ScanLog.h"
#include "Pelloran/rules/scan/ScanSession.h"
#include "Pelloran/state/store/DriveStoreEnvironment.h"
#include "Pelloran/state/store/DriveStoreField.h"
#include "Pelloran/state/store/RefreshPlan.h"
#include "Pelloran/state/store/StoreThread.h"
#include "Pelloran/state/store/StoreTypes.h"
#include "Pelloran/state/store/WidgetReloadGate.h"
#include "Support/Clock.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <unordered_map>
#include <vector>

namespace Pelloran {

class ScanProgressMailbox;

// The application's one model of the computer's drives. It holds the drive
// list of the last applied refresh, the hourly readings, the selection, the
// arrival card, the live speeds, the USB hand-over and eject states; reads
// every drive again on disk events, on a timer and on request; plans the
// selection and the arrival card after each refresh; posts alerts; keeps the
// hourly readings; and publishes the files the widget and the command-line
// front read.
//
// The store lives on one thread (the application's main thread) and every
// member is called there. Drive reads run on background work and come back
// through the store's queue; timers run through the scheduler, whose tasks
// must run on the store's thread too. Observers hear of a field only when its
// value changed, except the counters raised in place (request counters, the
// refresh numbering, the viewer count), which tell every time.
class DriveStore {
public:
    // The fields observers are told about.
    using Field = DriveStoreField;
    using Observer = std::function<void(Field)>;
    using ObserverId = std::uint64_t;

    // Everything the store works with, handed in by the program.
    using Environment = DriveStoreEnvironment;

    // Tuning that tests and benchmarks may shorten; the defaults are the application's.
    static constexpr double firstDebounceSeconds = 0.7;
    static constexpr double secondDebounceSeconds = 3.0;
    static constexpr double systemTickSeconds = 30.0;
    static constexpr double sampleSeconds = 1.0;
    static constexpr std::size_t historyLength = 60;
    static constexpr double slowRefreshSeconds = 5.0;
    static constexpr double arrivalGraceSeconds = 120.0;
    // A running scan that has finished no read for this long (a scan read's
    // own time-out) is waiting for its drive to answer.
    static constexpr double scanQuietSeconds = 10.0;
    // A running scan's progress is shown at most this often; its time so far
    // moves on each time its shown whole second changes, whether or not a read ends.
    static constexpr double scanProgressSeconds = 0.5;
    // How long a refused eject's text stays.
    static constexpr double ejectRefusalSeconds = 12.0;
    static constexpr const char* approvedUSBKey = "approvedUSB";
    static constexpr const char* optedOutUSBKey = "optedOutUSB";
    static constexpr const char* lastTiersKey = "lastTiers";
    // Drive id → when its "got worse" note was first tried and not taken
    // (ISO 8601): the note is tried again at each refresh within its own
    // interval from then, and dropped after it.
    static constexpr const char* worseRetriesKey = "worseRetries";
    // Set once the alert memory ("lastTiers", "worseRetries" and the
    // notes' "notified.<id>" times) is kept under each drive's key
    // (SameDrive::memoryKey) rather than its id; a memory without it is
    // read as kept by id once (AlertPlan::keyedByDrive).
    static constexpr const char* alertsByDriveKey = "alertsKeptByDrive";

    // A live store starts its first read of every drive at once, on
    // background work, and shows its empty state until the read lands; a
    // store that is not live stays empty (previews, render runs).
    DriveStore(Environment environment, bool live);
    ~DriveStore();
    DriveStore(const DriveStore&) = delete;
    DriveStore& operator=(const DriveStore&) = delete;

    // Reads drives with the read pass (the application's reader).
    static std::function<DriveReading(const USBReports&, bool, const DriveReadPass::Options&)>
    readerFor(std::shared_ptr<const DriveReadPass> pass);

    // A store showing the given drives with believable live speeds; it reads
    // nothing, starts nothing and never writes the approvals.
    static std::unique_ptr<DriveStore> sample(Environment environment, const std::vector<DriveSummary>& drives);

    // ---- Observation.
    ObserverId observe(Observer observer);
    void removeObserver(ObserverId id);

    // ---- State.
    const std::vector<DriveSummary>& allDrives() const { return allDrives_; }
    const std::map<std::string, Speed>& speeds() const { return speeds_; }
    const std::map<std::string, std::vector<Speed>>& history() const { return history_; }
    const std::map<std::string, Speed>& peaks() const { return peaks_; }
    const std::optional<Support::Date>& lastRefresh() const { return lastRefresh_; }
    const SystemStats& system() const { return system_; }
    // What this process's benchmarks have written, as the environment tells it.
    Footprint::Bench benchWrites() const { return env_.benchWrites ? env_.benchWrites() : Footprint::Bench{}; }
    // The one list of readings (the reading history's).
    const std::vector<Reading>& readings() const { return readingHistory_->readings(); }
    const std::optional<std::string>& selectedID() const { return selectedID_; }
    // The list key of the row the selection was made on, when known: what
    // tells the selected drive from others that share its id.
    const std::optional<ListKey>& selectedListKey() const { return selectedListKey_; }
    const std::optional<StoreArrival>& arrival() const { return arrival_; }
    std::int64_t aboutRequests() const { return aboutRequests_; }
    std::int64_t settingsRequests() const { return settingsRequests_; }
    std::int64_t driveRequests() const { return driveRequests_; }
    // How many times the person chose a drive (a sidebar row, a row of the tray
    // panel, the plug-in card's Open); a selection the store moves by itself
    // (the selected drive hidden, shown again or gone) is no choice.
    std::int64_t driveChoices() const { return driveChoices_; }
    Support::Date launchedAt() const { return launchedAt_; }
    std::int64_t liveViewers() const { return liveViewers_; }
    bool samplerRunning() const { return samplerRunning_; }
    const std::map<std::string, IOSample>& lastStats() const { return lastStats_; }
    bool started() const { return started_; }
    bool watchingDisks() const { return watch_ != nullptr; }
    const USBReports& usbReports() const { return usbReports_; }
    const std::optional<RefreshPlan::SelectionKey>& selectionKey() const { return selectionKey_; }
    const std::vector<std::string>& previousUSBKeys() const { return previousUSBKeys_; }
    const RefreshOrder& refreshOrder() const { return refreshOrder_; }
    const std::map<std::string, USBReadState>& usbReadStates() const { return usbReadStates_; }
    const std::set<std::string>& usbReads() const { return usbReads_; }
    const std::map<std::string, Support::Date>& recentUSBReads() const { return recentUSBReads_; }
    const std::set<std::string>& declinedUSBReads() const { return declinedUSBReads_; }
    const std::map<std::string, USBStep>& cancelledUSBReads() const { return cancelledUSBReads_; }
    const std::map<std::string, DriveKit::SurfaceScan::Result>& usbScans() const { return usbScans_; }
    // The keys of the running scans that wait for their drive (`usbScanWaiting`).
    const std::set<std::string>& usbScanWaits() const { return usbScanWaits_; }
    const USBApprovals& usbApprovals() const { return usbApprovals_; }
    bool persistsApprovals() const { return persistsApprovals_; }
    // By row: two drives that share an id are ejected and mounted apart.
    const std::map<ListKey, EjectState>& ejectStates() const { return ejectStates_; }
    const WidgetReloadGate& widgetGate() const { return widgetGate_; }
    // The remembered drives (known-drives.json) as the last publication
    // wrote them: what a drive was listed as before, for the hidden list.
    const std::vector<DriveSummary>& knownRecords() const { return knownRecords_; }
    bool refreshPending() const { return pendingTask_.has_value(); }
    // The USB hand-over's switch for the drive, as the last applied read
    // computed it (the program runs it, the system allows it, this user may
    // take the drive's own USB device); a drive the read did not list
    // because a hand-over holds it, or because it has not come back from
    // one, keeps the answer it had when it was taken. Before the first read,
    // whether the program runs it. Check health, USB scans, Mount again and
    // the arrival's automatic check follow it.
    bool usbHandOverOffered(const DriveSummary& drive) const;
    // Whether the hand-over may take one of the attached drives, as the last
    // read found: for what speaks of no one drive (the Settings rows, the
    // About page).
    bool usbAccessAvailable() const { return usbAccess_.value_or(env_.usbAvailable); }
    std::int64_t sampleCount() const { return sampleCount_; }

    // ---- Setters (observers told on change only).
    void setAllDrives(std::vector<DriveSummary> drives);
    // Selects by id alone: the first drive with that id (an unchanged id
    // keeps the row it was selected on).
    void setSelectedID(std::optional<std::string> id);
    // Selects the drive as the row it is listed as.
    void setSelectedDrive(const DriveSummary& drive);
    void setArrival(std::optional<StoreArrival> arrival);
    void setUSBApprovals(USBApprovals approvals); // saved to the settings while `persistsApprovals`
    void setPersistsApprovals(bool persists);
    void setEjectStates(std::map<ListKey, EjectState> states);
    void setUSBReadStates(std::map<std::string, USBReadState> states);
    void setUSBReads(std::set<std::string> keys);
    void setRecentUSBReads(std::map<std::string, Support::Date> reads);
    void setCancelledUSBReads(std::map<std::string, USBStep> steps);
    void setUSBScans(std::map<std::string, DriveKit::SurfaceScan::Result> scans);
    void setUSBReports(USBReports reports);

    // ---- USB health reads.
    // Starts a health read of the drive over the hand-over; false (and
    // nothing changes) for a drive behind an NVMe bridge, in a RAID set,
    // without a USB key, with a hand-over running, or no longer found.
    // `automatic`: the store's own read of an arriving drive the user handed
    // over before.
    bool startUSBRead(const DriveSummary& drive, bool automatic);
    // Cancels the drive's running hand-over, remembering the step it was at.
    void cancelUSBRead(const DriveSummary& drive);
    std::optional<USBReadState> usbReadState(const DriveSummary& drive) const;
    std::optional<USBStep> cancelledUSBStep(const DriveSummary& drive) const;
    bool isReadingOverUSB(const std::string& usbKey) const { return usbReads_.count(usbKey) > 0; }
    // The tier the running health read found, from the moment the drive was
    // read until the hand-over ends (the drive is given back and waited for
    // meanwhile, up to 120 s); then the drive's summary says it. None before
    // the read and for a drive without a read running.
    std::optional<Tier> usbReadTier(const DriveSummary& drive) const;
    // The drive is away: its last hand-over (a health read or a scan) kept
    // what it read, but the drive did not come back after it, so it is not
    // attached and is listed from that report. Nothing that needs the drive
    // attached (a check, a scan, a self-test, a benchmark, Mount again,
    // Eject, Check now) is offered for it, wherever drive actions are.
    bool isAway(const DriveSummary& drive) const;
    const std::set<std::string>& usbUnreturned() const { return usbUnreturned_; }
    // ---- USB surface scans.
    // Starts a scan of the drive over the hand-over; nothing happens (false)
    // for a drive in a RAID set, without a USB key, with a hand-over running,
    // or no longer found. The drive shows as scanning at once.
    bool startUSBScan(const DriveSummary& drive, DriveKit::SurfaceScan::Mode mode);
    // The drive's kept scan: the running one's progress, or the last one's result.
    std::optional<DriveKit::SurfaceScan::Result> usbScan(const DriveSummary& drive) const;
    // A scan of the drive runs: its task holds the drive and its result is
    // neither complete nor stopped.
    bool isScanningOverUSB(const DriveSummary& drive) const;
    // The drive's running scan has read the drive for `scanQuietSeconds`
    // (since it took the drive, or since its last finished read) without
    // finishing a read: it waits for the drive to answer, and its speed and
    // time left say nothing. Ends with the next finished read or the scan.
    bool usbScanWaiting(const DriveSummary& drive) const;
    struct RunningScan {
        DriveSummary drive;
        DriveKit::SurfaceScan::Result result;
    };
    // The first drive of `allDrives` (hidden ones included) whose scan runs.
    std::optional<RunningScan> runningUSBScan() const;
    // Stops every scan and calls `done` once all of them ended, or when the
    // limit passed, whichever comes first (once). With no scan, at once.
    void stopScans(double withinSeconds, std::function<void()> done);
    // Drops the drive's kept scan result unless a hand-over holds the drive.
    void clearUSBScan(const DriveSummary& drive);
    ScanSession& scanSession() { return *scanSession_; }
    const ScanSession& scanSession() const { return *scanSession_; }
    ScanLog& scanLog() { return *scanLog_; }
    // Forgets every drive handed over before.
    void forgetApprovedUSBDrives();
    // The list becomes `readings` (readings.json is written at the next change).
    void setReadings(std::vector<Reading> readings);
    // When the drives were last read, for a store filled by hand (previews, render runs).
    void setLastRefresh(std::optional<Support::Date> date);
    // A store that reads nothing itself (a render run's) shown as a refresh
    // that read `read` leaves it: holding `readings`, each drive with the
    // forecast and findings its history gives, read now, the system figures
    // sampled and the first visible drive selected.
    void showAsRead(const std::vector<DriveSummary>& read, std::vector<Reading> readings);
    // "Delete all": empties the list and removes readings.json; the next
    // refresh starts a new history.
    void deleteAllReadings();
    void setSpeedData(std::map<std::string, Speed> speeds, std::map<std::string, std::vector<Speed>> history,
                      std::map<std::string, Speed> peaks);
    // The counters the main window watches: each call tells observers.
    void requestAbout();
    void requestSettings();
    void requestDrive();
    // The person chose a drive (a row): it is selected and `driveChoices` goes up.
    void chooseDrive(const DriveSummary& drive);

    // ---- Lookups.
    // The visible drives: `allDrives` without the ones the user hid.
    std::vector<DriveSummary> drives() const;
    // The drive's readings (Reading::isOf among `allDrives`), in list order.
    std::vector<Reading> readings(const DriveSummary& drive) const;
    std::optional<DriveSummary> selectedDrive() const;
    // The computer's own disk (DriveSummary::isSystemDisk), the source of the system figures.
    std::optional<DriveSummary> internalDrive() const;
    std::optional<DriveSummary> worstDrive() const;
    bool checksOnArrival(const DriveSummary& drive) const;
    // The hottest temperature of the drive's readings of the last 30 days and its current one.
    std::optional<std::int64_t> recentReadings(const DriveSummary& drive) const;

    // ---- Links ("pelloran://drive?id=…", "pelloran://benchmark?id=…").
    struct LinkTarget {
        std::optional<DriveSummary> drive;
        bool benchmark = false;
    };
    static std::optional<LinkTarget> drive(const std::string& url, const std::vector<DriveSummary>& drives);
    // Selects the drive the link names and raises `driveRequests`; a benchmark
    // request goes to `requestBenchmark` with the drive's row. False for a
    // URL that is not the application's.
    bool open(const std::string& url, const std::function<void(const ListKey& row)>& requestBenchmark);

    // ---- Refresh.
    // Reads every drive on background work and applies the result when it
    // lands (unless a later-numbered refresh was applied first); `done` runs
    // after the apply or the drop. A drive that has spun down is woken only
    // with `wakeSleepingDrives` (a read the user asked for); otherwise it
    // keeps what the last read gave it.
    void refresh(std::function<void()> done = {}, bool wakeSleepingDrives = false);
    // Calls `done` after the next refresh is applied (not dropped), including
    // the first read of a live store.
    void awaitRefresh(std::function<void()> done);
    // Calls `done` once the shared files of every publication made so far are
    // on disk (at once when none is under way): a widget reloaded then reads them.
    void afterPublished(std::function<void()> done);
    // The list with forecasts from the recorded history and history findings.
    std::vector<DriveSummary> decorate(const std::vector<DriveSummary>& read) const;
    // One line per external drive, present in both, whose not-mounted state changed.
    static std::vector<std::string> mountChanges(const std::vector<DriveSummary>& before,
                                                 const std::vector<DriveSummary>& after);
    // Writes shared-state.json, known-drives.json and hidden-drives.json,
    // then reloads the widget timelines when the gate says so.
    void publishSharedState();
    void postAlerts(const std::vector<DriveSummary>& drives);
    void updateSystemStats();

    // ---- Start and loops.
    // Once: the hidden-drives callback, the first refresh, the poller, the
    // system ticker, the writes sampling, disk watching and the launch
    // switches. Does nothing in a render run or the scan demo.
    void start();
    // At quit: removes shared-state.json (not when relaunching), saves the
    // writes history, reloads the widget timelines.
    void clearSharedStateAndReloadWidgets(bool restarting);
    // Any disk event: one refresh 0.7 s after the last event and one 3 s after that.
    void scheduleRefresh();

    // ---- Eject (the drive actions, the sidebar, the tray and the scripting
    // actions call these; the outcome shows in `ejectStates`).
    // Whether this program can eject drives at all.
    bool ejectAvailable() const { return static_cast<bool>(env_.ejectDisks); }
    std::optional<EjectState> ejectState(const DriveSummary& drive) const;
    // Ejects the drive, or its whole RAID set. Refused with a state when a USB
    // hand-over holds the drive or a member of its set is hidden; ignored
    // while an eject of it runs, or when it cannot be ejected.
    void eject(const DriveSummary& drive);
    // Ejects a whole RAID set, as an eject of its first member does: with
    // the same refusals (a hand-over holds a member, a member is hidden) and
    // ignored while an eject of the set runs, so a second click starts nothing.
    void ejectSet(const RAIDGroup& set);
    // The request for a drive given the RAID groups of the visible drives:
    // the whole set's for a member of a listed set, else the drive alone when
    // it can be ejected. Pure.
    static std::optional<EjectRequest> ejectRequest(const DriveSummary& drive, const std::vector<RAIDGroup>& groups);
    // The request for a whole set; none when a member is the computer's own
    // disk, holds the boot volume, or has neither a mount point nor RAID facts.
    static std::optional<EjectRequest> ejectRequest(const RAIDGroup& set);
    // Marks the request's drives ejecting and ejects them on background work.
    void runEject(const EjectRequest& request);
    void applyEjectResult(const std::vector<ListKey>& rows, const Ejector::Outcome& outcome);
    static std::string ejectRefusalText(const Ejector::Outcome& outcome, bool timeMachine);
    // Whether a row's entry stays after a refresh that listed `drives`.
    static bool keepsEjectState(const ListKey& row, const EjectState& state, const std::vector<DriveSummary>& drives);
    // A USB hand-over (health read, surface scan, mount again) holds the drive.
    bool handOverHolds(const DriveSummary& drive) const;

    // ---- Mount again (the drive actions, the sidebar and the tray call these).
    // Offered for an approved USB drive outside any RAID set that was ejected
    // (or is not mounted) while the hand-over is available here; never for
    // a drive that is away (`isAway`): there is nothing attached to mount.
    bool canMountAgain(const DriveSummary& drive) const;
    // Hands the drive's USB device over and back so its volumes are mounted
    // again; the drive shows `mounting`, then loses its state when the
    // refresh after it finds the drive mounted (or gone), else `mountFailed`.
    // Nothing happens unless it is offered, while a hand-over holds the
    // drive, or when the drive is no longer found.
    void mountAgain(const DriveSummary& drive);

    // ---- Live speeds.
    void addLiveViewer();
    void removeLiveViewer();
    void sampleSpeeds();

private:
    struct Alive {};
    template <typename T>
    void assign(T& field, T value, Field which);
    void changed(Field which);
    // The stored readings of each drive, pointing into the list.
    using StoredRows = std::unordered_map<std::string, std::vector<const Reading*>>;
    // readings.json read on background work when the list is empty as a read starts.
    struct ReadingsLoad {
        std::optional<ReadingsFile::Loaded> loaded;
        std::uint64_t ticket = 0;
        // The loaded readings of each drive: moving the list keeps them where they are.
        StoredRows rows;
    };
    std::function<ReadingsLoad()> readingsLoader() const;
    // Takes the read's hand-over switch.
    void takeHandOverSwitch(DriveReading& reading);
    // The switch for a drive a hand-over is about to take, kept for it while
    // it is away.
    bool takeOverAnswer(const DriveSummary& drive);
    void landFirstRead(DriveReading reading, ReadingsLoad load);
    void apply(std::int64_t number, Support::Date readStarted, Support::Duration startedUptime, USBReports copiedReports,
               DriveReading reading, ReadingsLoad load);
    void recordReadings(Support::Date now);
    void loadReadingsIfEmpty(Support::Date now, ReadingsLoad load);
    void saveReadings(Support::Date now);
    void tellIfReadingsChanged(std::uint64_t versionBefore);
    void finishRefresh(bool applied);
    void runPoller();
    void runSystemTicker();
    void runSampler(std::uint64_t generation);
    void startWatching();
    void pruneAlertMemory(const std::vector<DriveSummary>& drives);
    // The notes' delivery times kept under each `from` key move to its `to`
    // key (a time already under `to` stays); one key may go to several.
    void moveNoteTimes(const std::vector<std::pair<std::string, std::string>>& keyMoves);
    void runCycleDrives(int step);
    void runDemoArrival();
    void endEject(const EjectRequest& request, const Ejector::Outcome& outcome);
    void finishMountAgain(const std::string& key, const ListKey& row, const std::string& name, bool handedOver);
    // Removes the rows' refusals 12 s from now (not one a hand-over's end
    // clears, nor a later refusal, which keeps its own 12 s), then looks again.
    void clearRefusalsLater(const std::vector<ListKey>& rows);
    // Ends the "a health check is using this drive" refusals of drives whose hand-over ended.
    void clearHandOverRefusals(const std::set<std::string>& endedKeys);
    void runDemoGuide();
    // A step of the read with that number, applied while it is still the drive's running read.
    void usbStepChanged(USBStep step, const std::string& key, std::uint64_t readNumber, bool automatic,
                        const DriveSummary& drive);
    // What the read with that number found, as soon as it read the drive.
    void usbReadTierKnown(Tier tier, const std::string& key, std::uint64_t readNumber);
    void finishUSBRead(const std::string& key, std::uint64_t readNumber, bool automatic, const DriveSummary& drive,
                       USBHealth::Outcome outcome);
    std::optional<Support::Scheduler::TaskId> later(double seconds, std::function<void()> task);
    // Takes the newest report of the running scan from `mailbox` and shows
    // it, or comes back for it when the last one was shown too recently.
    void deliverScanProgress(const std::string& key, std::uint64_t readNumber,
                             const std::shared_ptr<ScanProgressMailbox>& mailbox);
    void usbScanProgress(DriveKit::SurfaceScan::Result result, const std::string& key, std::uint64_t readNumber);
    // Moves the running scan's time so far on to the store's clock, at each
    // half second of it (where its rounded whole second changes), while the scan runs.
    void tickScanTime(const std::string& key, std::uint64_t readNumber);
    void finishUSBScan(const std::string& key, std::uint64_t readNumber, const DriveSummary& drive,
                       USBHealth::ScanOutcome outcome);
    // A hand-over still holds a drive whose scan result is kept: a scan still runs.
    bool anotherScanRuns() const;
    // The running scan of the key finished a read, or began reading, now:
    // it no longer waits, and the watch for its next quiet spell is set.
    void scanReadsMoved(const std::string& key);
    // Looks `afterSeconds` from now whether the scan of the key (its read
    // number) has been quiet for `scanQuietSeconds`, and marks it waiting.
    void watchScanReads(const std::string& key, std::uint64_t readNumber, double afterSeconds);
    void setUSBScanWaits(std::set<std::string> keys);
    // The scan of the key no longer waits for its drive.
    void endScanWait(const std::string& key);
    // The scan of the key has ended (and is saved): `stopScans` calls waiting only for it return.
    void releaseScanStopWaiters(const std::string& key);

    Environment env_;
    std::shared_ptr<Alive> alive_ = std::make_shared<Alive>();
    std::map<ObserverId, Observer> observers_;
    ObserverId nextObserver_ = 1;

    std::vector<DriveSummary> allDrives_;
    // The summaries as the last applied read gave them, before decoration,
    // and which of them hold nothing newly read.
    std::vector<DriveSummary> lastRead_;
    std::vector<std::string> unread_;
    std::optional<bool> usbAccess_;
    std::optional<std::set<std::string>> usbHandOverKeys_; // nothing: every drive, as `usbAccess_` says
    std::set<std::string> handedOverKeys_; // taken by a hand-over with the switch on, not yet listed again
    std::map<std::string, Speed> speeds_;
    std::map<std::string, std::vector<Speed>> history_;
    std::map<std::string, Speed> peaks_;
    std::optional<Support::Date> lastRefresh_;
    SystemStats system_;
    std::optional<std::string> selectedID_;
    std::optional<ListKey> selectedListKey_;
    void setSelection(std::optional<std::string> id, std::optional<ListKey> listKey);
    std::optional<StoreArrival> arrival_;
    std::int64_t aboutRequests_ = 0;
    std::int64_t settingsRequests_ = 0;
    std::int64_t driveRequests_ = 0;
    std::int64_t driveChoices_ = 0;
    Support::Date launchedAt_{};
    std::int64_t liveViewers_ = 0;
    bool samplerRunning_ = false;
    std::uint64_t samplerGeneration_ = 0;
    std::optional<Support::Scheduler::TaskId> samplerTask_;
    std::optional<Support::Scheduler::TaskId> pollerTask_;
    std::optional<Support::Scheduler::TaskId> tickerTask_;
    std::map<std::string, IOSample> lastStats_;
    bool started_ = false;
    std::unique_ptr<class DiskWatch> watch_;
    USBReports usbReports_;
    std::optional<RefreshPlan::SelectionKey> selectionKey_;
    std::vector<std::string> previousUSBKeys_;
    RefreshOrder refreshOrder_;
    std::map<std::string, USBReadState> usbReadStates_;
    std::set<std::string> usbReads_;
    // The running read of each key: its number and its stop.
    struct RunningRead {
        std::uint64_t number = 0;
        std::stop_source stop;
        USBStep reached = USBStep::unmounting; // the last step before the giving back
        bool isScan = false;
        // A scan's reads done as last reported, when that count last rose
        // (or the reading began), and whether a look at its quiet is due.
        std::int64_t readsSeen = 0;
        Support::Duration readsMovedAt{};
        bool watchingReads = false;
        // A scan: when its last report was shown, when its reading began by
        // the store's clock, and whether the time so far is kept moving.
        std::optional<Support::Duration> progressShownAt{};
        std::optional<Support::Duration> readingSince{};
        bool tickingTime = false;
    };
    // Waiting `stopScans` calls: their keys still running and their one release.
    struct ScanStopWaiter {
        std::set<std::string> keys;
        std::shared_ptr<std::function<void()>> release;
    };
    std::vector<ScanStopWaiter> scanStopWaiters_;
    std::unique_ptr<ScanSession> scanSession_;
    std::shared_ptr<ScanLog> scanLog_;
    std::map<std::string, RunningRead> runningReads_;
    std::uint64_t nextReadNumber_ = 1;
    std::set<std::string> usbUnreturned_;
    std::map<std::string, Tier> usbReadTiers_; // usbReadTier, by USB key
    std::map<std::string, Support::Date> recentUSBReads_;
    std::set<std::string> declinedUSBReads_;
    std::map<std::string, USBStep> cancelledUSBReads_;
    std::map<std::string, DriveKit::SurfaceScan::Result> usbScans_;
    std::set<std::string> usbScanWaits_;
    USBApprovals usbApprovals_;
    bool persistsApprovals_ = true;
    std::map<ListKey, EjectState> ejectStates_;
    // Each row's latest refusal that its timer clears, by number: an older
    // refusal's timer leaves a newer one to its own.
    std::map<ListKey, std::uint64_t> refusalTimers_;
    std::uint64_t refusalsTimed_ = 0;
    WidgetReloadGate widgetGate_;
    // The shared files' writes, one at a time; only the latest publication is written.
    struct Publisher {
        std::mutex mutex;
        std::atomic<std::uint64_t> latest{0};
    };
    std::shared_ptr<Publisher> publisher_ = std::make_shared<Publisher>();
    // The newest publication on disk, and who waits for one.
    std::uint64_t publishedThrough_ = 0;
    std::vector<DriveSummary> knownRecords_;
    std::vector<std::pair<std::uint64_t, std::function<void()>>> publishedWaiters_;
    void published(std::uint64_t number);
    std::uint64_t pendingGeneration_ = 0;
    std::optional<Support::Scheduler::TaskId> pendingTask_;
    std::int64_t sampleCount_ = 0;

    std::unique_ptr<ReadingHistory> readingHistory_;
    bool roundAfterSave_ = false; // a round came while readings.json was being written
    // The decoration's rows of each drive, for one version of the readings.
    struct RowsCache {
        std::uint64_t version = ~std::uint64_t{0};
        StoredRows rows;
    };
    mutable RowsCache rowsCache_;
    static StoredRows rowsOfEachDrive(const std::vector<Reading>& readings);
    const StoredRows& storedRows(const std::vector<DriveSummary>& read) const;
    bool firstReadPending_ = false;
    // While the first read lands, the fields it changes, each once, in the
    // order first changed: observers are told when all of it is in place.
    std::optional<std::vector<Field>> heldChanges_;
    std::vector<std::function<void()>> refreshWaiters_;
};

template <typename T>
void DriveStore::assign(T& field, T value, Field which)
{
    if (field == value) return;
    field = std::move(value);
    changed(which);
}

} // namespace Pelloran
