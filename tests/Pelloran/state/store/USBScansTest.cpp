#include "GuideRecord.h"
#include "StoreWorld.h"

#include "Platform/dock/Dock.h"

#include <gtest/gtest.h>

using namespace StoreWorld;
using DriveKit::SurfaceScan::Mode;
using DriveKit::SurfaceScan::Result;
using Pelloran::USBReadState;
using Pelloran::USBStep;
namespace USBHealth = Pelloran::USBHealth;

namespace {

// Every progress and badge the launcher entry is given, in order.
class EntryRecord final : public Platform::Dock {
public:
    Platform::ActivationPolicy activationPolicy() const override { return Platform::ActivationPolicy::accessory; }
    void setActivationPolicy(Platform::ActivationPolicy) override {}
    void activate() override {}
    void setBadge(std::optional<std::string> label) override { badges.push_back(std::move(label)); }
    void setProgress(std::optional<double> fraction) override { progress.push_back(fraction); }
    std::vector<std::optional<std::string>> badges;
    std::vector<std::optional<double>> progress;
};

Result progressOf(std::int64_t done, std::int64_t planned, Mode mode = Mode::quick)
{
    Result result(mode);
    result.readsPlanned = planned;
    result.readsDone = done;
    result.map = DriveKit::ScanMap(planned, 64);
    return result;
}

USBHealth::ScanOutcome failed(USBHealth::Failure::Kind kind)
{
    return USBHealth::ScanOutcome{Support::failure(USBHealth::Error(USBHealth::Failure::of(kind))), true};
}

// A scan's hand-over as the store sees it: the test scripts its steps, its
// progress reports and its outcome, and may act between them.
struct ScriptedScan {
    std::vector<USBStep> steps{USBStep::unmounting, USBStep::reading};
    std::vector<Result> reports;
    USBHealth::ScanOutcome outcome = failed(USBHealth::Failure::Kind::cancelled);
    std::function<void()> afterReports;
    std::function<void(const Result&)> progress; // kept for a late report
    std::stop_token stop;
    std::vector<Mode> modes;
};

struct USBScans : ::testing::Test {
    World world;
    ScriptedScan scan;
    EntryRecord dock;
    std::unique_ptr<Pelloran::ScanDockTile> tile;
    std::vector<bool> flagChanges;
    std::shared_ptr<Pelloran::ScanLog> log = std::make_shared<Pelloran::ScanLog>(nullptr);
    GuideRecord guide;
    std::unique_ptr<DriveStore> store;
    DriveSummary archive = usbDrive("archive", "0x1100-1000", Tier::limited);
    DriveSummary photos = usbDrive("photos", "0x2200-2000", Tier::limited);

    void SetUp() override
    {
        tile = std::make_unique<Pelloran::ScanDockTile>(&dock, &world.clock, true);
        auto env = world.environment();
        env.findDrive = [this](const std::string& name) -> std::optional<DriveKit::Drive> {
            if (name != archive.bsdName && name != photos.bsdName) return std::nullopt;
            DriveKit::Drive drive;
            drive.bsdName = name;
            return drive;
        };
        env.scanOverUSB = [this](const DriveKit::Drive&, const std::string&, bool, bool, Mode mode,
                                 std::function<void(USBStep)> onStep, std::function<void(const Result&)> progress,
                                 std::stop_token stop) {
            scan.modes.push_back(mode);
            scan.progress = progress;
            scan.stop = stop;
            for (const auto step : scan.steps) {
                onStep(step);
                world.queue.drain();
            }
            for (const auto& report : scan.reports) {
                progress(report);
                world.queue.drain();
            }
            if (scan.afterReports) scan.afterReports();
            onStep(USBStep::returning);
            return scan.outcome;
        };
        env.scanSession.tile = tile.get();
        env.scanSession.scheduler = &world.clock;
        env.scanSession.read = [] { return std::optional<Platform::OwnUsage>(); };
        env.scanSession.scanRunningChanged = [this](bool running) { flagChanges.push_back(running); };
        env.scanLog = log;
        env.guide = &guide;
        env.usbAvailable = true;
        world.attached = {archive, photos};
        world.usbAccess = true;
        store = std::make_unique<DriveStore>(env, false);
        world.refresh(*store);
    }
    std::optional<USBReadState> state() const { return store->usbReadState(archive); }
};

} // namespace

// A drive taken for its scan is away from the reads while the scan runs, so
// they do not ask about it: it keeps the hand-over's answer it had when it
// was taken. Back, and no longer held, it is asked afresh.
TEST_F(USBScans, ADriveAwayForItsScanKeepsItsHandOverAnswer)
{
    world.usbHandOverKeys = std::set<std::string>{*archive.usbKey, *photos.usbKey};
    world.refresh(*store);
    ASSERT_TRUE(store->startUSBScan(archive, Mode::full));
    world.attached = {photos};
    world.usbHandOverKeys = std::set<std::string>{*photos.usbKey};
    store->refresh();
    world.background.runAt(1); // the refresh, while the scan still holds the drive
    world.queue.drain();
    ASSERT_TRUE(store->isScanningOverUSB(archive));
    EXPECT_TRUE(store->usbHandOverOffered(archive));
    EXPECT_TRUE(store->usbHandOverOffered(photos));

    world.attached = {archive, photos};
    world.settle();
    EXPECT_FALSE(store->usbHandOverOffered(archive)) << "listed again, its own device is asked about afresh";
}

TEST_F(USBScans, AStartShowsTheDriveScanningAtOnce)
{
    ASSERT_TRUE(store->startUSBScan(archive, Mode::quick));
    EXPECT_EQ(state(), USBReadState(USBStep::unmounting));
    ASSERT_TRUE(store->usbScan(archive).has_value());
    EXPECT_EQ(store->usbScan(archive)->mode, Mode::quick);
    EXPECT_EQ(store->usbScan(archive)->readsPlanned, 0);
    EXPECT_TRUE(store->isScanningOverUSB(archive));
    EXPECT_TRUE(store->scanSession().scanRunning());
    EXPECT_EQ(flagChanges, std::vector<bool>{true});
    ASSERT_TRUE(store->runningUSBScan().has_value());
    EXPECT_EQ(store->runningUSBScan()->drive.id, "archive");

    // One hand-over per drive: neither a second scan nor a health read starts.
    EXPECT_FALSE(store->startUSBScan(archive, Mode::full));
    EXPECT_EQ(world.background.waiting(), 1u);
}

TEST_F(USBScans, AStartThatCannotHappenChangesNothing)
{
    struct Case {
        const char* name;
        std::function<void(DriveSummary&)> edit;
        bool starts;
    };
    const std::vector<Case> cases{
        {"RAID member", [](DriveSummary& d) { d.isRAIDMember = true; }, false},
        {"RAID facts", [](DriveSummary& d) { d.raid = DriveKit::RAIDInfo{}; }, false},
        {"no USB key", [](DriveSummary& d) { d.usbKey.reset(); }, false},
        {"gone", [](DriveSummary& d) { d.bsdName = "disk99"; }, false},
        {"NVMe bridge", [](DriveSummary& d) { d.usbNVMeBridge = true; }, true},
    };
    for (const auto& c : cases) {
        auto drive = archive;
        c.edit(drive);
        EXPECT_EQ(store->startUSBScan(drive, Mode::quick), c.starts) << c.name;
        EXPECT_EQ(store->usbScans().empty(), !c.starts) << c.name;
        EXPECT_EQ(store->usbReadStates().empty(), !c.starts) << c.name;
        world.settle();
        store->clearUSBScan(drive);
    }
}

TEST_F(USBScans, AFinishedScanIsKeptSavedAndShownOnTheLauncherEntry)
{
    auto final = progressOf(64, 64);
    final.slowReads = 2;
    scan.reports = {progressOf(29, 100), final};
    scan.outcome = USBHealth::ScanOutcome{final, true};
    ASSERT_TRUE(store->startUSBScan(archive, Mode::quick));
    world.settle();

    EXPECT_FALSE(store->isReadingOverUSB(*archive.usbKey));
    EXPECT_FALSE(state().has_value());
    ASSERT_TRUE(store->usbScan(archive).has_value());
    EXPECT_EQ(*store->usbScan(archive), final);
    EXPECT_FALSE(store->isScanningOverUSB(archive)) << "complete";
    EXPECT_EQ(store->usbApprovals().approved.count(*archive.usbSignature), 1u);
    // Saved under the drive's first key, with the refreshed drive's names.
    const auto saved = log->lastScan(archive, store->allDrives());
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(saved->result, final);
    EXPECT_EQ(saved->driveName, "archive");
    // The launcher entry: 29 % (integer percent, not 28), then the finished scan's full bar.
    ASSERT_GE(dock.progress.size(), 2u);
    EXPECT_DOUBLE_EQ(*dock.progress[0], 0.29);
    EXPECT_EQ(tile->lastShown(), Pelloran::DockProgress(final));
    EXPECT_TRUE(tile->lastShown()->done);
    EXPECT_EQ(dock.progress.back(), std::optional<double>(1.0));
    EXPECT_TRUE(dock.badges.empty()) << "the entry's count is not the scan's";
    EXPECT_EQ(tile->lastShown()->tone, Pelloran::DockProgress::Tone::slow);
    // The session ended: no sampler, the flag down, and the entry clears 30 s later.
    EXPECT_FALSE(store->scanSession().sampling());
    EXPECT_EQ(flagChanges, (std::vector<bool>{true, false}));
    world.advance(29);
    EXPECT_TRUE(tile->lastShown().has_value());
    world.advance(2);
    EXPECT_FALSE(tile->lastShown().has_value());
    EXPECT_EQ(dock.progress.back(), std::nullopt);
}

// The guide leads the user to hand the drive over; once the drive has been
// received the scan reads for minutes or hours, and the guide closes then,
// leaving the scan's card in view. A guide that is up for another drive, or
// not up at all, is left alone; a scan that fails before it reads still
// tells the guide how it ended.
TEST_F(USBScans, TheGuideClosesOnceTheScannedDriveIsReceived)
{
    struct Case {
        const char* name;
        std::vector<USBStep> steps;
        std::optional<DriveSummary> guided; // the drive the guide is up for when the scan starts
        std::vector<std::string> callsWhileScanning;
    };
    const std::vector<Case> cases{
        {"handed over through the guide", {USBStep::unmounting, USBStep::waitingForAssignment, USBStep::reading}, std::nullopt,
         {"update archive unmounting", "update archive waitingForAssignment", "update archive reading", "close"}},
        {"handed over at once", {USBStep::unmounting, USBStep::reading}, std::nullopt,
         {"update archive unmounting", "update archive reading"}},
        {"the guide up for another drive", {USBStep::unmounting, USBStep::reading}, photos,
         {"update photos waitingForAssignment", "update archive unmounting", "update archive reading"}},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.name);
        guide = GuideRecord{};
        if (each.guided) guide.update(*each.guided, USBStep::waitingForAssignment, *store);
        scan.steps = each.steps;
        scan.reports = {progressOf(3, 100)};
        std::vector<std::string> whileScanning;
        bool scanning = false;
        scan.afterReports = [&] {
            whileScanning = guide.calls;
            scanning = store->isScanningOverUSB(archive);
        };
        auto final = progressOf(100, 100);
        scan.outcome = USBHealth::ScanOutcome{final, true};
        ASSERT_TRUE(store->startUSBScan(archive, Mode::quick));
        world.settle();
        EXPECT_TRUE(scanning);
        EXPECT_EQ(whileScanning, each.callsWhileScanning);
        EXPECT_EQ(guide.isShown(), each.guided.has_value()) << "the guide for another drive stays";
        EXPECT_EQ(std::count(guide.calls.begin(), guide.calls.end(), "close"),
                  std::count(each.callsWhileScanning.begin(), each.callsWhileScanning.end(), "close"))
            << "closed once, nothing more at the scan's end";
        store->clearUSBScan(archive);
    }

    guide = GuideRecord{};
    scan.steps = {USBStep::unmounting, USBStep::waitingForAssignment};
    scan.reports.clear();
    scan.afterReports = nullptr;
    scan.outcome = failed(USBHealth::Failure::Kind::notAssigned);
    ASSERT_TRUE(store->startUSBScan(archive, Mode::quick));
    world.settle();
    EXPECT_EQ(guide.calls.back(), "finish archive timed out") << "never received: the guide offers to try again";
    EXPECT_TRUE(guide.isShown());
}

TEST_F(USBScans, AReportThatLandsAfterTheEndChangesNothing)
{
    auto final = progressOf(10, 10);
    scan.outcome = USBHealth::ScanOutcome{final, true};
    ASSERT_TRUE(store->startUSBScan(archive, Mode::quick));
    world.settle();
    ASSERT_EQ(*store->usbScan(archive), final);
    // A report the engine sent before it ended, applied only now.
    scan.progress(progressOf(3, 10));
    world.settle();
    EXPECT_EQ(*store->usbScan(archive), final);
    EXPECT_EQ(tile->lastShown(), Pelloran::DockProgress(final));
}

TEST_F(USBScans, StoppingAScanKeepsAndSavesItsPartialResult)
{
    auto stopped = progressOf(300, 2048);
    stopped.stopped = "You stopped the scan.";
    stopped.cancelled = true;
    scan.reports = {progressOf(300, 2048)};
    scan.afterReports = [&] {
        store->cancelUSBRead(archive);
        EXPECT_TRUE(scan.stop.stop_requested()) << "the stop reaches the engine";
    };
    scan.outcome = USBHealth::ScanOutcome{stopped, true};
    ASSERT_TRUE(store->startUSBScan(archive, Mode::quick));
    world.settle();
    EXPECT_EQ(store->usbScan(archive)->readsDone, 300);
    EXPECT_FALSE(store->isScanningOverUSB(archive));
    EXPECT_EQ(store->cancelledUSBStep(archive), USBStep::reading);
    ASSERT_TRUE(log->lastScan(archive, store->allDrives()).has_value());
    EXPECT_EQ(log->lastScan(archive, store->allDrives())->result.readsDone, 300);
}

// A scan whose drive stops answering sends no report for minutes, or only
// reports of failed reads it holds, which leave readsDone where it was. Once
// no read has finished for the scan read's own time-out, the store says the
// scan waits for its drive; the next finished read, or the giving back, ends that.
TEST_F(USBScans, AScanThatFinishesNoReadForAWhileWaitsForItsDrive)
{
    struct Step {
        const char* what;
        double advanceSeconds;
        std::optional<std::int64_t> reportDone; // a report with this many reads done
        bool waiting;
    };
    const std::vector<Step> steps{
        {"the drive taken, nothing read yet", 9.9, std::nullopt, false},
        {"quiet since the drive was taken", 0.2, std::nullopt, true},
        {"the first reads", 0, 40, false},
        {"reads keep coming", 6, 41, false},
        {"just short of the mark after the last read", 9.9, std::nullopt, false},
        {"the mark", 0.1, std::nullopt, true},
        {"a report of a failed read it holds", 25, 41, true},
        {"a read finished", 1, 42, false},
        {"quiet again", 10, std::nullopt, true},
    };
    scan.reports.clear();
    scan.afterReports = [&] {
        for (const auto& step : steps) {
            world.advance(step.advanceSeconds);
            if (step.reportDone) {
                scan.progress(progressOf(*step.reportDone, 2048));
                world.queue.drain();
            }
            EXPECT_EQ(store->usbScanWaiting(archive), step.waiting) << step.what;
        }
        EXPECT_FALSE(store->usbScanWaiting(photos)) << "only the scan's own drive";
    };
    ASSERT_TRUE(store->startUSBScan(archive, Mode::quick));
    world.settle();
    EXPECT_FALSE(store->usbScanWaiting(archive)) << "the scan ended";
    EXPECT_TRUE(store->usbScanWaits().empty());
}

// The engine tells every read as it ends, 7.64 ms apart, and then the drive
// stops answering after 50 reads. The card shows the 50 reads (not the
// first report's) as soon as the pace allows, and its time so far goes on
// from the reading's start while no read ends.
TEST_F(USBScans, AStalledScanShowsItsReadsAndItsTimeGoesOn)
{
    constexpr double readSeconds = 0.00764;
    const auto reportOf = [](std::int64_t done, double seconds) {
        auto report = progressOf(done, 7'630'000, Mode::full);
        report.bytesRead = static_cast<std::uint64_t>(done) * 524'288;
        report.seconds = seconds;
        report.reads = DriveKit::SurfaceScan::Reads{false, 524'288};
        return report;
    };
    // What the card reads: the whole seconds so far (as its clock rounds
    // them) and the bytes read, against the true time since reading began.
    struct Look {
        std::int64_t wholeSeconds;
        std::uint64_t bytes;
        bool operator==(const Look&) const = default;
    };
    std::vector<Look> shown;
    double elapsed = 0;
    const auto look = [&] {
        const auto kept = store->usbScan(archive);
        ASSERT_TRUE(kept.has_value());
        shown.push_back({std::llround(kept->seconds), kept->bytesRead});
    };
    scan.reports.clear();
    scan.afterReports = [&] {
        for (std::int64_t done = 2; done <= 50; ++done) {
            world.advance(readSeconds);
            elapsed += readSeconds;
            scan.progress(reportOf(done, elapsed));
            world.queue.drain();
        }
        // The 51st read is never answered: the card is looked at as time goes by.
        for (const double wait : {0.05, 0.2, 0.6, 4.0, 60.0}) {
            world.advance(wait);
            look();
        }
    };
    ASSERT_TRUE(store->startUSBScan(archive, Mode::full));
    world.settle();
    const std::uint64_t fifty = 50u * 524'288;
    // True times: 0.374 s of reads, then 0.424, 0.624, 1.224, 5.224 and 65.224 s.
    EXPECT_EQ(shown, (std::vector<Look>{{0, 2u * 524'288}, {1, fifty}, {1, fifty}, {5, fifty}, {65, fifty}}))
        << "the first report at once, the 50 reads within half a second of it, and the time going on";
}

TEST_F(USBScans, EndingsWithoutAReadSaveNothing)
{
    struct Case {
        const char* name;
        USBHealth::ScanOutcome outcome;
        bool keepsResult;
        bool failedState;
    };
    const std::vector<Case> cases{
        {"cancelled before the hand-over", failed(USBHealth::Failure::Kind::cancelled), false, false},
        {"never handed over", failed(USBHealth::Failure::Kind::notAssigned), false, true},
        {"unplugged", failed(USBHealth::Failure::Kind::unplugged), false, false},
        {"no read done", USBHealth::ScanOutcome{progressOf(0, 2048), true}, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        scan.outcome = c.outcome;
        ASSERT_TRUE(store->startUSBScan(archive, Mode::quick));
        world.settle();
        EXPECT_EQ(store->usbScan(archive).has_value(), c.keepsResult);
        EXPECT_EQ(state().has_value(), c.failedState);
        EXPECT_FALSE(log->lastScan(archive, store->allDrives()).has_value());
        store->clearUSBScan(archive);
    }
}

TEST_F(USBScans, ClearingDuringAScanLeavesTheResult)
{
    ASSERT_TRUE(store->startUSBScan(archive, Mode::full));
    store->clearUSBScan(archive);
    EXPECT_TRUE(store->usbScan(archive).has_value());
    scan.outcome = USBHealth::ScanOutcome{progressOf(5, 5, Mode::full), true};
    world.settle();
    store->clearUSBScan(archive);
    EXPECT_FALSE(store->usbScan(archive).has_value());
}

TEST_F(USBScans, TheSessionRunsUntilTheLastScanEnds)
{
    scan.outcome = USBHealth::ScanOutcome{progressOf(5, 5), true};
    ASSERT_TRUE(store->startUSBScan(archive, Mode::quick));
    ASSERT_TRUE(store->startUSBScan(photos, Mode::full));
    EXPECT_EQ(flagChanges, std::vector<bool>{true});
    // The first ends while the second still runs.
    world.background.runAt(0);
    world.queue.drain();
    EXPECT_TRUE(store->scanSession().scanRunning());
    EXPECT_EQ(flagChanges, std::vector<bool>{true});
    world.settle();
    EXPECT_FALSE(store->scanSession().scanRunning());
    EXPECT_EQ(flagChanges, (std::vector<bool>{true, false}));
}

TEST_F(USBScans, StopScansReturnsWhenTheScansEndOrAtTheLimit)
{
    int released = 0;
    store->stopScans(15, [&] { ++released; });
    EXPECT_EQ(released, 1) << "nothing runs: at once";

    // A scan that ends once stopped: saved before the quit that waits for it goes on.
    auto stopped = progressOf(300, 2048);
    stopped.stopped = "You stopped the scan.";
    stopped.failedReads = 1;
    scan.outcome = USBHealth::ScanOutcome{stopped, true};
    bool savedFirst = false;
    ASSERT_TRUE(store->startUSBScan(archive, Mode::quick));
    store->stopScans(15, [&] {
        ++released;
        savedFirst = log->lastScan(archive, store->allDrives()).has_value();
    });
    EXPECT_EQ(released, 1);
    world.settle();
    EXPECT_EQ(released, 2);
    EXPECT_TRUE(savedFirst);
    world.advance(20);
    EXPECT_EQ(released, 2) << "released once";

    // A scan whose giving back outlasts the limit.
    store->clearUSBScan(archive);
    ASSERT_TRUE(store->startUSBScan(archive, Mode::quick));
    store->stopScans(15, [&] { ++released; });
    world.advance(14);
    EXPECT_EQ(released, 2);
    world.advance(2);
    EXPECT_EQ(released, 3);
    EXPECT_TRUE(!scan.stop.stop_possible() || scan.stop.stop_requested());
    world.settle();
    EXPECT_EQ(released, 3);
}
