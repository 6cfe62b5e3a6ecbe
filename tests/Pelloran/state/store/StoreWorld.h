#pragma once

#include "Pelloran/state/shell/Notifier.h"
#include "Pelloran/state/shell/Prefs.h"
#include "Pelloran/state/store/DriveStore.h"
#include "Platform/defaults/UserDefaults.h"
#include "Platform/login/RecordingLoginItem.h"
#include "Platform/notifications/RecordingNotifications.h"
#include "Platform/smart/BlockStatistics.h"
#include "TestSupport/TestSupport.h"

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

// A computer for the drive store to live on, with no event loop: a manual
// clock and scheduler, a queue drained by the test, drive reads held until
// the test lets them run, and the settings, notifications and app-group files
// of a private home folder.
namespace StoreWorld {

using Pelloran::DriveStore;
using Pelloran::DriveSummary;
using Pelloran::Tier;
using Kind = DriveSummary::Kind;

// Drive reads wait here until the test runs them, in any order.
class HeldWork final : public Pelloran::BackgroundWork {
public:
    void run(std::function<void()> job) override { jobs_.push_back(std::move(job)); }
    std::size_t waiting() const { return jobs_.size(); }
    // Runs the job at `index` of those waiting (0: the oldest).
    void runAt(std::size_t index)
    {
        auto job = std::move(jobs_.at(index));
        jobs_.erase(jobs_.begin() + static_cast<std::ptrdiff_t>(index));
        job();
    }
    void runAll()
    {
        while (!jobs_.empty()) runAt(0);
    }

private:
    std::deque<std::function<void()>> jobs_;
};

// Counters the test sets per disk; a disk without counters is unreadable.
class ScriptedBlockStatistics final : public Platform::BlockStatistics {
public:
    std::optional<Platform::BlockCounters> counters(std::string_view bsdName) const override
    {
        ++reads;
        std::lock_guard lock(mutex_);
        const auto found = disks.find(std::string(bsdName));
        if (found == disks.end()) return std::nullopt;
        return found->second;
    }
    void set(const std::string& disk, std::uint64_t read, std::uint64_t written)
    {
        std::lock_guard lock(mutex_);
        disks[disk] = Platform::BlockCounters{read, written, {}, {}, {}, {}, {}};
    }
    mutable std::size_t reads = 0;

private:
    mutable std::mutex mutex_;
    std::map<std::string, Platform::BlockCounters> disks;
};

inline DriveSummary drive(std::string id, Kind kind, Tier tier = Tier::healthy, std::string bsdName = "")
{
    DriveSummary summary;
    summary.id = id;
    summary.bsdName = bsdName.empty() ? "disk-" + id : bsdName;
    summary.name = id;
    summary.model = "Model " + id;
    summary.kind = kind;
    summary.tier = tier;
    summary.score = tier == Tier::limited ? std::nullopt : std::optional<std::int64_t>(90);
    summary.title = "Title";
    summary.line = "Line.";
    summary.capacityBytes = 1'000'000'000'000;
    return summary;
}

inline DriveSummary usbDrive(std::string id, std::string usbKey, Tier tier = Tier::healthy)
{
    DriveSummary summary = drive(std::move(id), Kind::usb, tier);
    summary.usbKey = std::move(usbKey);
    summary.usbSignature = "174C:55AA:" + std::to_string(summary.capacityBytes);
    return summary;
}

// The internal SSD most machines of these tests have.
inline const DriveSummary internal = drive("SSD", Kind::internalSSD, Tier::healthy, "disk0");

inline std::vector<std::string> ids(const std::vector<DriveSummary>& drives)
{
    std::vector<std::string> result;
    for (const auto& d : drives) result.push_back(d.id);
    return result;
}

struct World {
    TestSupport::TemporaryFolder home;
    TestSupport::ScopedEnvironment movedHome{"PELLORAN_HOME", home.path().string()};
    Support::ManualClock clock;
    Pelloran::DrainedQueue queue;
    HeldWork background;
    Platform::UserDefaults defaults{std::nullopt, clock};
    Platform::RecordingLoginItem loginItem;
    Pelloran::Prefs prefs{defaults, loginItem};
    Platform::RecordingNotifications notifications{Platform::NotificationAuthorization::authorized};
    Pelloran::Notifier notifier{defaults, notifications, clock, nullptr, [] { return std::string("n"); }};
    std::shared_ptr<ScriptedBlockStatistics> blocks = std::make_shared<ScriptedBlockStatistics>();
    // What the next drive read finds attached (read when the read runs).
    std::vector<DriveSummary> attached;
    std::vector<std::string> staleReports;
    // The ids the next read says it read nothing new of, the
    // hand-over switch it computes, and what each read was asked.
    std::vector<std::string> unread;
    bool usbAccess = false;
    std::optional<std::set<std::string>> usbHandOverKeys; // nothing: every USB drive, as `usbAccess` says
    std::vector<Pelloran::DriveReadPass::Options> readOptions;
    int widgetReloads = 0;
    int reads = 0;
    std::vector<std::string> arrivalsChecked;
    bool windowVisible = true;
    // What the process's benchmarks wrote, as the store is told (nothing, whatever this test process ran before).
    Pelloran::Footprint::Bench benchWrites;

    DriveStore::Environment environment()
    {
        DriveStore::Environment env;
        env.clock = &clock;
        env.scheduler = &clock;
        env.queue = &queue;
        env.background = &background;
        env.readDrives = [this](const Pelloran::USBReports&, bool, const Pelloran::DriveReadPass::Options& options) {
            ++reads;
            readOptions.push_back(options);
            return Pelloran::DriveReading{attached, staleReports, unread, usbAccess, usbHandOverKeys};
        };
        env.lineWording.driveLine = [](Tier tier, std::optional<std::int64_t>, const std::optional<DriveKit::LifeForecast>&,
                                       const std::vector<DriveKit::Finding>& findings) {
            return "Now " + std::string(Pelloran::rawValue(tier)) + (findings.empty() ? "" : ": " + findings.front().message);
        };
        env.lineWording.raidSentence = [](const DriveKit::RAIDInfo&) { return std::string("Part of a set."); };
        env.forecastSentence = [](const DriveKit::LifeForecast& f) { return f.leftSentence(); };
        env.prefs = &prefs;
        env.defaults = &defaults;
        env.notifier = &notifier;
        env.blockStatistics = blocks;
        env.readingsFile = home / "data" / "readings.json";
        env.reloadWidgetTimelines = [this] { ++widgetReloads; };
        env.windowVisible = [this] { return windowVisible; };
        env.benchWrites = [this] { return benchWrites; };
        env.driveChecked = [this](const DriveSummary& d) { arrivalsChecked.push_back(d.id); };
        return env;
    }

    std::unique_ptr<DriveStore> make(bool live = false) { return std::make_unique<DriveStore>(environment(), live); }

    // Lets every held read run and applies what comes back.
    void settle()
    {
        while (background.waiting() > 0 || queue.drain() > 0) background.runAll();
    }
    // One whole refresh, read and applied.
    void refresh(DriveStore& store)
    {
        store.refresh();
        settle();
    }
    void advance(double seconds)
    {
        clock.advance(std::chrono::duration_cast<Support::Duration>(std::chrono::duration<double>(seconds)));
    }
    std::filesystem::path groupFile(const char* name) const { return home / "data" / "group" / name; }
};

// The drive `store` lists with the id `id` (the test fails when there is none).
inline const DriveSummary& listedDrive(const DriveStore& store, const std::string& id)
{
    for (const auto& d : store.allDrives()) {
        if (d.id == id) return d;
    }
    throw std::runtime_error("no drive " + id);
}

// The eject state `store` keeps for the drive listed with the id `id`; none.
inline std::optional<Pelloran::EjectState::Kind> ejectKind(const DriveStore& store, const std::string& id)
{
    const auto state = store.ejectState(listedDrive(store, id));
    return state ? std::optional(state->kind) : std::nullopt;
}

// A store's environment in which the hand-over may take `drive`, attached,
// and finds it by name; the test gives it the check.
inline DriveStore::Environment handOverEnvironment(World& world, const DriveSummary& drive)
{
    world.attached = {drive};
    world.usbAccess = true;
    auto env = world.environment();
    env.usbAvailable = true;
    env.findDrive = [](const std::string& name) -> std::optional<DriveKit::Drive> {
        DriveKit::Drive found;
        found.bsdName = name;
        return found;
    };
    return env;
}

} // namespace StoreWorld
