#pragma once

#include "Pelloran/rules/benchmark/Footprint.h"
#include "Pelloran/rules/eject/Ejector.h"
#include "Pelloran/rules/handover/USBHealth.h"
#include "Pelloran/rules/model/DriveSummary.h"
#include "Pelloran/rules/model/HistoryApplication.h"
#include "Pelloran/rules/scan/ScanLog.h"
#include "Pelloran/rules/scan/ScanSession.h"
#include "Pelloran/state/shell/LaunchFacts.h"
#include "Pelloran/state/store/HandOverGuide.h"
#include "Pelloran/state/store/StoreThread.h"
#include "Pelloran/state/store/StoreTypes.h"
#include "Support/Clock.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace Platform {
class BlockStatistics;
class DiskArb;
class SystemInfo;
class UserDefaults;
} // namespace Platform

namespace Pelloran {

class Notifier;
class Prefs;

// Everything the store works with, handed in by the program (the
// application, a test, a benchmark). Pointers must outlive the store.
struct DriveStoreEnvironment {
    Support::Clock* clock = nullptr;
    Support::Scheduler* scheduler = nullptr; // its tasks run on the store's thread
    StoreQueue* queue = nullptr;              // back to the store's thread
    BackgroundWork* background = nullptr;     // the drive reads
    // Reads every drive (blocking; called on background work, never on
    // the store's thread). The read pass serialises commands per device;
    // the options say whether a sleeping drive is woken and what the last
    // read gave.
    std::function<DriveReading(const USBReports& usbReports, bool readLiveATA, const DriveReadPass::Options& options)>
        readDrives;
    // The wording a drive's line is rebuilt with when its history raises
    // its tier (left empty: the read pass's own).
    SummaryLineWording lineWording;
    // "About 4 years left at your current usage." (left empty: the read pass's own).
    std::function<std::string(const DriveKit::LifeForecast&)> forecastSentence;
    Prefs* prefs = nullptr;
    Platform::UserDefaults* defaults = nullptr; // the standard settings ("approvedUSB", "lastTiers")
    Notifier* notifier = nullptr;
    std::shared_ptr<const Platform::SystemInfo> systemInfo;
    std::shared_ptr<const Platform::BlockStatistics> blockStatistics;
    // What this process's benchmarks have written since it started (the
    // program's `Footprint::benchWrites`; none: nothing), beside its own
    // figures: the window tells the test files apart from its own writes.
    std::function<Footprint::Bench()> benchWrites;
    std::shared_ptr<Platform::DiskArb> diskArb; // none: no disk watching
    std::filesystem::path readingsFile;         // readings.json (empty: the readings are kept in memory only)
    std::function<void()> reloadWidgetTimelines;
    // Live speeds are sampled only while a window is visible and not covered.
    std::function<bool()> windowVisible;
    // ---- The USB hand-over of health reads (none: no read starts).
    // A fresh record of the drive with that BSD name; none when it is gone.
    std::function<std::optional<DriveKit::Drive>(const std::string& bsdName)> findDrive;
    // Runs one health check's hand-over (blocking; called on background
    // work). `available`: the store's `usbHandOverOffered` for the drive as the
    // read starts. `onStep` may be called from that thread; a stop asked for
    // (from the store's thread) ends the wait for the hand-over, or gives
    // up on the taken device at once. `onRead` may be called from that
    // thread too, with the report as soon as the drive was read, before the
    // drive is given back and waited for.
    std::function<USBHealth::Outcome(const DriveKit::Drive&, const std::string& displayName, bool approved, bool available,
                                     std::function<void(USBStep)> onStep, std::stop_token stop,
                                     std::function<void(const DriveKit::HealthReport&)> onRead)>
        checkOverUSB;
    // Runs one surface scan's hand-over (blocking; called on background
    // work), as `checkOverUSB` runs a health check: `onStep` and
    // `progress` may be called from that thread; a stop ends the wait for
    // the hand-over, or gives up on the device so the scan ends at once.
    std::function<USBHealth::ScanOutcome(const DriveKit::Drive&, const std::string& displayName, bool approved,
                                         bool available, DriveKit::SurfaceScan::Mode mode,
                                         std::function<void(USBStep)> onStep,
                                         std::function<void(const DriveKit::SurfaceScan::Result&)> progress,
                                         std::stop_token stop)>
        scanOverUSB;
    // The scan session's services (the launcher entry, the dock policy's
    // flag, the tests tab); the store makes its one session with them.
    ScanSession::Services scanSession;
    // Where finished scans are saved (none: ScanLog::shared()).
    std::shared_ptr<ScanLog> scanLog;
    // The guide to the system's accessory menu (none: nothing guides the
    // user; an automatic read then waits for Pelloran's own question).
    HandOverGuide* guide = nullptr;
    // Tells of a drive that arrived and was read without a hand-over.
    std::function<void(const DriveSummary&)> driveChecked;
    // Starts and saves the per-application writes history.
    std::function<void()> startWritesSampling;
    std::function<void()> saveWrites;
    // Takes the request's disks away from the system (blocking; called on
    // background work): the application's runs the Ejector on the
    // machine's disk arbiter. Left empty, ejecting is not offered.
    std::function<Ejector::Outcome(const EjectRequest&)> ejectDisks;
    // Mounts an ejected USB drive again through the hand-over (blocking;
    // called on background work): its device is handed over without
    // asking, given straight back and its file systems mounted. True when
    // the device was handed over. `available`: the store's
    // `usbHandOverOffered` for the drive as it starts. Left empty, Mount again is not
    // offered.
    std::function<bool(const DriveKit::Drive&, const std::string& displayName, bool available)> mountAgainOverUSB;
    // This program runs the USB hand-over (Check health, USB surface
    // scans). Whether it is offered is decided again at every refresh,
    // drive by drive: `usbHandOverOffered`.
    bool usbAvailable = false;
    LaunchFacts launch;
    std::vector<std::string> arguments;

    // Every hook and service the store calls, by name, with whether it is
    // filled; a hook left empty is skipped where the store would call it, so a
    // program that forgets one loses what it does without a word. A new hook
    // is named here too.
    struct Hook {
        const char* name;
        bool filled;
    };
    std::vector<Hook> hooks() const;
    // The names of the hooks left empty.
    std::vector<std::string> emptyHooks() const;
};

} // namespace Pelloran
