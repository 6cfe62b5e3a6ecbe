/*
 * Drives the benchmark model through its phases: offer or refuse, pick a volume, check the folder,
 * run three rounds of four tests, then finish or fail. Most tests use a ModelWorld with scripted
 * files, folders, picker and clock; the last one writes to a real temporary folder on a real
 * thread. With launchAtOnce off, a started benchmark waits in world.launched, which lets a test
 * look at the running phase or act in the middle of it before runLaunched carries it to its end.
 * Observers registered on the model record the order in which its properties change.
 */
#include "BenchmarkTestSupport.h"

#include "Pelloran/rules/benchmark/BenchVerdict.h"
#include "Pelloran/rules/benchmark/Footprint.h"
#include "Pelloran/rules/benchmark/TestFileJournal.h"
#include "TestSupport/TestSupport.h"

#include "Support/Logger.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace Pelloran;
using namespace BenchmarkTesting;

namespace {

using Phase = BenchmarkModel::Phase;

// Runs a whole benchmark of a model whose test was launched for later.
void runLaunched(ModelWorld& world)
{
    // The tasks are moved out and the list cleared before the first one runs, so a launch made by
    // a task would land in a fresh list and not disturb the loop. The queue is drained last, once
    // the tasks have run.
    auto launched = std::move(world.launched);
    world.launched.clear();
    for (auto& task : launched) task();
    world.queue.drain();
}

// Gives phases a readable form, so that a wrong sequence shows up as text when two lists are
// compared.
std::string phaseText(const Phase& phase)
{
    switch (phase.kind) {
    case Phase::Case::running: return "running(" + std::to_string(phase.run) + "," + std::to_string(phase.test) + ")";
    case Phase::Case::failed: return "failed(" + phase.reason + ")";
    case Phase::Case::idle: return "idle";
    case Phase::Case::confirm: return "confirm";
    case Phase::Case::done: return "done";
    case Phase::Case::refused: return "refused";
    }
    return "?";
}

} // namespace

TEST(BenchmarkModel, OffersOrRefusesByTheDrivesHealth)
{
    ModelWorld world;
    auto model = world.model();
    auto healthy = thunderboltDrive();
    auto failing = thunderboltDrive();
    failing.tier = Tier::failing;
    auto failed = thunderboltDrive();
    failed.tier = Tier::failed;

    model->offer(healthy);
    EXPECT_EQ(model->phase(), Phase::confirm());
    model->offer(failing);
    EXPECT_EQ(model->phase(), Phase::refused());
    for (const auto tier : {Tier::watch, Tier::warning, Tier::limited}) {
        auto offered = thunderboltDrive();
        offered.tier = tier;
        model->offer(offered);
        EXPECT_EQ(model->phase(), Phase::confirm());
    }
    // pickVolume judges the health itself: a failed drive is refused before a picker opens, even
    // when no offer came first.
    model->pickVolume(failed);
    EXPECT_EQ(model->phase(), Phase::refused());
    EXPECT_TRUE(world.pickerRequests.empty()) << "no picker for a failing drive";

    // Cancelling the picker before any benchmark finished leaves nothing to show.
    world.pickedFolder.reset();
    model->pickVolume(healthy);
    EXPECT_EQ(model->phase(), Phase::idle());
    ASSERT_EQ(world.pickerRequests.size(), 1u);
    EXPECT_EQ(world.pickerRequests[0].prompt, "Benchmark Here");
    EXPECT_EQ(world.pickerRequests[0].message, "Choose \u201CStudio\u201D so Pelloran can write its temporary 1\u00A0GB test file.");
    EXPECT_EQ(world.pickerRequests[0].startFolder, std::filesystem::path("/Volumes/Studio"));
    // A volume whose top belongs to the system ("/" of the computer's own
    // disk): the chooser opens where the folders say the person may write on it.
    world.folders->start = "/home/alice";
    model->pickVolume(healthy);
    ASSERT_EQ(world.pickerRequests.size(), 2u);
    EXPECT_EQ(world.pickerRequests[1].startFolder, std::filesystem::path("/home/alice"));
    world.folders->start.reset();

    // While a benchmark runs, offers and pickers change nothing.
    world.launchAtOnce = false;
    // The launched task is held back, so the model stays in running(0,1) while the calls below try
    // to disturb it. They add neither a launch nor a picker request; the third request is the one
    // that started this benchmark.
    world.pickedFolder = "/Volumes/Studio";
    model->pickVolume(healthy);
    ASSERT_EQ(model->phase(), Phase::running(0, 1));
    model->offer(failing);
    model->pickVolume(healthy);
    model->start("/Volumes/Studio", healthy);
    EXPECT_EQ(model->phase(), Phase::running(0, 1));
    EXPECT_EQ(world.pickerRequests.size(), 3u);
    EXPECT_EQ(world.launched.size(), 1u);
    runLaunched(world);
    EXPECT_EQ(model->phase(), Phase::done());

    // Cancelling after a finished benchmark shows it again.
    world.pickedFolder.reset();
    model->pickVolume(healthy);
    EXPECT_EQ(model->phase(), Phase::done());
    model->offer(healthy);
    // Dismissing leads to done because a finished result exists; without one it leads to idle.
    model->dismiss();
    EXPECT_EQ(model->phase(), Phase::done());
}

TEST(BenchmarkModel, WalksEveryStepAndProgressOnlyMovesForward)
{
    ModelWorld world;
    world.launchAtOnce = false;
    auto model = world.model();
    std::vector<std::string> phases;
    std::vector<double> overall;
    int ranAtChanges = 0;
    model->observe([&](BenchmarkModel::Property property) {
        if (property == BenchmarkModel::Property::phase) phases.push_back(phaseText(model->phase()));
        if (property == BenchmarkModel::Property::ranAt) ++ranAtChanges;
        if (model->phase().kind == Phase::Case::running) {
            // Twelve steps are three runs of four tests: half of test 0 in run 1, step 5, gives
            // 5.5 / 12. The step and the live fraction must both have changed before observers
            // hear of either. Moving from step 4 at fraction 1 to step 5, a notice sent in between
            // would show 6 / 12 or 4 / 12 where 5 / 12 is right, and the sum would fall at one of
            // the notices.
            const double done = BenchVerdict::stepIndex(model->phase().run, model->phase().test);
            overall.push_back(std::min(1.0, (std::clamp(model->live().fraction, 0.0, 1.0) + done) / 12));
        }
    });
    const auto drive = thunderboltDrive();
    // Three pieces of 65,536 bytes and a tail of 2,560, so the length is a multiple of neither
    // 65,536 nor 4,096.
    model->start("/Volumes/Studio", drive, 3 * 65536 + 2560, 0.5);
    runLaunched(world);

    const std::vector<std::string> expected{
        "running(0,1)", "running(0,0)", "running(0,2)", "running(0,3)", "running(1,1)", "running(1,0)", "running(1,2)",
        "running(1,3)", "running(2,1)", "running(2,0)", "running(2,2)", "running(2,3)", "done"};
    EXPECT_EQ(phases, expected);
    ASSERT_FALSE(overall.empty());
    for (std::size_t i = 1; i < overall.size(); ++i) EXPECT_GE(overall[i], overall[i - 1]) << "at change " << i;
    EXPECT_DOUBLE_EQ(overall.back(), 1.0);

    for (const auto& list : model->runs().samples) EXPECT_EQ(list.size(), 3u);
    double highest = 0;
    for (const auto& list : model->runs().samples) highest = std::max(highest, *std::max_element(list.begin(), list.end()));
    EXPECT_GE(model->peak(), highest);
    EXPECT_EQ(ranAtChanges, 1);
    // ranAt is cut down to whole seconds, and the saved date has to equal this shortened value.
    EXPECT_EQ(model->ranAt(), std::chrono::floor<std::chrono::seconds>(world.clock->now()));

    // Saved under the drive's key with the drive's facts.
    const auto saved = world.log->savedFor(drive, {drive});
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->driveKey, "nvme-SN-1");
    EXPECT_EQ(saved->driveName, "Studio SSD");
    EXPECT_EQ(saved->model, "Samsung SSD 980 PRO 2TB");
    EXPECT_EQ(saved->connection, "Thunderbolt");
    EXPECT_EQ(saved->link, drive.link);
    EXPECT_EQ(saved->ceilingMBps, 1674);
    EXPECT_EQ(saved->date, *model->ranAt());
    EXPECT_EQ(saved->runs, model->runs());
    // One test file serves the whole benchmark and is removed once, not after each run.
    EXPECT_EQ(world.script.removed, 1);
}

TEST(BenchmarkModel, AFailedBenchmarkKeepsTheResultsShownBeforeIt)
{
    Support::ScopedMemoryLog log;
    ModelWorld world;
    auto model = world.model();
    const auto drive = usbDrive();

    // Without an earlier result, a failure leads back to nothing.
    world.script.fullAfterBytes = 70'000;
    // The volume is full after 70,000 bytes, less than the 196,608 of the file, so the very first
    // test fails and there is no sample to keep.
    model->start("/Volumes/Travel", drive, 3 * 65536, 0.05);
    world.queue.drain();
    EXPECT_EQ(model->phase(), Phase::failed("Writing the test file failed. Is the volume full?"));
    EXPECT_EQ(model->runs(), BenchRuns{});
    model->dismiss();
    EXPECT_EQ(model->phase(), Phase::idle());

    world.script.fullAfterBytes.reset();
    model->start("/Volumes/Travel", drive, 3 * 65536, 0.05);
    world.queue.drain();
    ASSERT_EQ(model->phase(), Phase::done());
    const BenchRuns finished = model->runs();
    const double finishedPeak = model->peak();
    const auto finishedAt = model->ranAt();
    ASSERT_EQ(world.log->saved().byDrive.size(), 1u);

    // The next attempt fails in its random writes, after three results came in.
    world.script.bytesWritten = 0;
    // The byte count was set back to 0, so this limit applies to the new attempt alone: the whole
    // file of 196,608 bytes plus ten blocks of 4,096. Write, read and random read succeed, and the
    // random write, fourth in the order, runs out of space.
    world.script.fullAfterBytes = 3 * 65536 + 10 * 4096;
    std::vector<int> recorded;
    // Counts the samples at hand whenever the runs change during the running phase. A total of 12
    // in this list would mean that the old runs were put back, or not yet cleared, while the new
    // attempt was under way.
    const auto id = model->observe([&](BenchmarkModel::Property property) {
        if (property == BenchmarkModel::Property::runs && model->phase().kind == Phase::Case::running) {
            recorded.push_back(static_cast<int>(model->runs().samples[0].size() + model->runs().samples[1].size() +
                                                model->runs().samples[2].size() + model->runs().samples[3].size()));
        }
    });
    // Moves the clock so that a time taken from the failed attempt could not pass for the earlier
    // one.
    world.clock->advance(std::chrono::minutes(5));
    model->start("/Volumes/Travel", drive, 3 * 65536, 0.05);
    world.queue.drain();
    model->unobserve(id);
    EXPECT_EQ(recorded, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(model->phase(), Phase::failed("Writing the test file failed. Is the volume full?"));
    EXPECT_EQ(model->runs(), finished);
    EXPECT_EQ(model->peak(), finishedPeak);
    EXPECT_EQ(model->ranAt(), finishedAt);
    model->dismiss();
    EXPECT_EQ(model->phase(), Phase::done());
    EXPECT_EQ(model->runs(), finished);
    EXPECT_EQ(world.log->savedFor(drive, {drive})->runs, finished) << "a failed benchmark is not saved";
    EXPECT_EQ(world.log->savedFor(drive, {drive})->driveKey, "usb-1") << "filed under the serial it reports";

    // Each benchmark's end is logged: how it stopped, or the speeds it measured.
    std::vector<std::string> ends;
    // Other records share the log, so only those of this category that begin with the fixed words
    // count. Three starts must leave three ends: stopped, finished, stopped.
    for (const auto& record : log.sink().records()) {
        if (record.category == "benchmark" && record.message.rfind("benchmark of ", 0) == 0) ends.push_back(record.message);
    }
    ASSERT_EQ(ends.size(), 3u);
    const std::string stopped = "benchmark of " + drive.bsdName + " stopped: Writing the test file failed. Is the volume full?";
    EXPECT_EQ(ends[0], stopped);
    EXPECT_EQ(ends[1].rfind("benchmark of " + drive.bsdName + " finished: sequential read ", 0), 0u) << ends[1];
    EXPECT_EQ(ends[2], stopped);
}

TEST(BenchmarkModel, StartChecksTheFolderAndItsSpaceFirst)
{
    struct Case {
        const char* what;
        std::optional<FreeSpace> space;
        BenchmarkFolders::Place place;
        std::optional<std::string> refusal;
    };
    // The check compares bytes and the message rounds them: 1,999,999,999 is refused though it
    // reads as 2 GB. A folder on another drive is refused however much room it has. Unknown space
    // and an unknown place do not stop the benchmark; only a definite problem does.
    const Case cases[] = {
        {"exactly twice the file free", FreeSpace{2'000'000'000, 4'000'000'000}, BenchmarkFolders::Place::onDrive,
         std::nullopt},
        {"one byte less", FreeSpace{1'999'999'999, 4'000'000'000}, BenchmarkFolders::Place::onDrive,
         "That volume has 2\u00A0GB free. The benchmark needs 2\u00A0GB, so its test file never fills the volume. Free some space, "
         "or pick another volume on this drive."},
        {"well short", FreeSpace{1'200'000'000, 4'000'000'000}, BenchmarkFolders::Place::onDrive,
         "That volume has 1.2\u00A0GB free. The benchmark needs 2\u00A0GB, so its test file never fills the volume. Free some "
         "space, or pick another volume on this drive."},
        {"free space unknown", std::nullopt, BenchmarkFolders::Place::onDrive, std::nullopt},
        {"a folder on another drive", FreeSpace{9'000'000'000, 9'000'000'000}, BenchmarkFolders::Place::elsewhere,
         "That folder is on another drive. Pick a folder on Studio SSD so the benchmark measures this drive."},
        {"a folder that cannot be placed", FreeSpace{9'000'000'000, 9'000'000'000}, BenchmarkFolders::Place::unknown,
         std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ModelWorld world;
        world.folders->space = c.space;
        world.folders->answer = c.place;
        world.launchAtOnce = false;
        auto model = world.model();
        model->start("/Volumes/Studio", thunderboltDrive());
        if (c.refusal) {
            EXPECT_EQ(model->phase(), Phase::failed(*c.refusal));
            EXPECT_TRUE(world.launched.empty());
        } else {
            EXPECT_EQ(model->phase(), Phase::running(0, 1));
            EXPECT_EQ(world.launched.size(), 1u);
        }
        // The folders are asked about the chosen folder exactly once, whichever way the check
        // ends.
        EXPECT_EQ(world.folders->asked, std::vector<std::filesystem::path>{"/Volumes/Studio"});
    }
}

TEST(BenchmarkModel, OneBenchmarkPerDriveAtATime)
{
    // Three models share the services of one world, and the lock goes by drive, not by model or
    // folder: a second folder on the same drive is refused, while the USB drive runs alongside.
    // The end of a benchmark frees its drive, and the refused model can then start from its failed
    // phase.
    ModelWorld world;
    world.launchAtOnce = false;
    auto first = world.model();
    auto second = world.model();
    auto other = world.model();
    first->start("/Volumes/Studio", thunderboltDrive(), 65536, 0.01);
    second->start("/Volumes/Studio/Projects", thunderboltDrive(), 65536, 0.01);
    EXPECT_EQ(second->phase(),
              Phase::failed("A benchmark of this drive is already running. Wait for it to finish, then try again."));
    other->start("/Volumes/Travel", usbDrive(), 65536, 0.01);
    EXPECT_EQ(other->phase(), Phase::running(0, 1));
    EXPECT_EQ(world.launched.size(), 2u);
    runLaunched(world);
    EXPECT_EQ(first->phase(), Phase::done());
    EXPECT_EQ(other->phase(), Phase::done());

    second->start("/Volumes/Studio/Projects", thunderboltDrive(), 65536, 0.01);
    EXPECT_EQ(second->phase(), Phase::running(0, 1));
    runLaunched(world);
    EXPECT_EQ(second->phase(), Phase::done());
}

TEST(BenchmarkModel, LiveReportsOfTheTestUnderWayOnly)
{
    ModelWorld world;
    world.launchAtOnce = false;
    auto model = world.model();
    std::map<BenchmarkModel::Property, int> heard;
    model->observe([&](BenchmarkModel::Property property) { ++heard[property]; });
    model->start("/Volumes/Studio", thunderboltDrive(), 65536, 0.01);
    heard.clear();

    model->showLive(0, 0, 900, 0.5); // not the test under way
    EXPECT_EQ(model->live(), BenchmarkModel::Live{});
    model->showLive(0, 1, 900, 0.5);
    EXPECT_EQ(model->live(), (BenchmarkModel::Live{900, 0.5}));
    model->showLive(0, 1, 900, 0.5); // the same value: nobody is told
    EXPECT_EQ(heard[BenchmarkModel::Property::live], 1);
    // The speed follows the latest report, but the fraction keeps the larger of the two values.
    model->showLive(0, 1, 1200, 0.4); // a late report cannot take progress back
    EXPECT_EQ(model->live(), (BenchmarkModel::Live{1200, 0.5}));
    // 1.7 is cut to 1.0, and the lower speed leaves the peak at 1200.
    model->showLive(0, 1, 700, 1.7);
    EXPECT_EQ(model->live(), (BenchmarkModel::Live{700, 1.0}));
    EXPECT_EQ(model->peak(), 1200);

    // Recording stores the sample, moves on to the next test and clears the live values. The peak
    // keeps the 1200 seen live although the recorded average is lower.
    model->record(0, 1, 1100);
    EXPECT_EQ(model->phase(), Phase::running(0, 0));
    EXPECT_EQ(model->live(), BenchmarkModel::Live{});
    EXPECT_EQ(model->runs().samples[1], std::vector<double>{1100});
    EXPECT_EQ(model->peak(), 1200);
    model->showLive(0, 1, 5000, 0.9); // stale: the write is over
    EXPECT_EQ(model->peak(), 1200);
    EXPECT_EQ(BenchmarkModel::Results::of(model->runs()), (BenchmarkModel::Results{0, 1100, 0, 0}));
    runLaunched(world);
}

TEST(BenchmarkModel, Texts)
{
    // The figures agree with six passes over a 1 GB file at the ceiling: 6,000 / 40 is 150 s,
    // shown as 3 minutes, and 6,000 / 10 is 600 s, exactly 10. A ceiling that is missing, zero or
    // negative gives the general wording.
    const std::pair<std::optional<std::int64_t>, const char*> estimates[] = {
        {std::nullopt, "A minute or more"}, {0, "A minute or more"},      {-5, "A minute or more"},
        {1674, "A minute or more"},         {40, "At least 3 minutes"},    {60, "At least 2 minutes"},
        {10, "At least 10 minutes"},
    };
    for (const auto& [ceiling, text] : estimates) EXPECT_EQ(BenchmarkModel::timeEstimate(ceiling), text) << ceiling.value_or(-1);

    // Word joiners around the dash and a no-break space before the unit keep the range on one
    // line.
    EXPECT_EQ(BenchmarkModel::wearRange(), "3\u2060\u2013\u20604\u00A0GB");
    EXPECT_EQ(BenchmarkModel::spaceProblem(std::nullopt), std::nullopt);
    // Exactly 2 GB is enough. A free space of 0 is a known value and a problem, unlike an unknown
    // one.
    EXPECT_EQ(BenchmarkModel::spaceProblem(2'000'000'000), std::nullopt);
    EXPECT_TRUE(BenchmarkModel::spaceProblem(0).has_value());

    auto drive = usbDrive();
    EXPECT_EQ(BenchmarkModel::pickerMessage(drive),
              "Choose a volume on Travel Disk so Pelloran can write its temporary 1\u00A0GB test file.");
    drive.volumeName = "%@ %lld"; // a volume name is plain text, never a format
    EXPECT_EQ(BenchmarkModel::pickerMessage(drive), "Choose \u201C%@ %lld\u201D so Pelloran can write its temporary 1\u00A0GB test file.");
}

TEST(BenchmarkModel, SampleStates)
{
    using Sample = BenchmarkModel::Sample;
    ModelWorld world;
    const auto date = BenchmarkModel::sampleDate(TimeStyle{Support::Locale::english(), "UTC"});
    EXPECT_EQ(Support::formatIsoDate(date), "2026-09-21T14:14:00Z");
    const TimeStyle brisbane{Support::Locale::english(), "Australia/Brisbane"};
    // Both dates are 14:14 on the clock of their zone. Brisbane is ten hours ahead of UTC, so
    // 04:14 UTC on the 22nd is 14:14 there on the same day.
    EXPECT_EQ(Support::formatIsoDate(BenchmarkModel::sampleDate(brisbane)), "2026-09-22T04:14:00Z");
    EXPECT_LT(BenchmarkModel::sampleDate(TimeStyle{Support::Locale::english(), "Nowhere/City"}),
              Support::dateFromUnixSeconds(-9'000'000'000)) << "an unknown zone gives the distant past";

    // Without a mount point and a volume name of its own, the drive must get both from
    // sampleDrive.
    auto nvme = thunderboltDrive();
    nvme.mountPoint.reset();
    nvme.volumeName.reset();
    auto usb = usbDrive();
    // The empty drive in front must not be chosen. The gentle sample and the one without a volume
    // take the USB drive, the others the NVMe drive.
    const std::vector<DriveSummary> sampleDrives{DriveSummary{}, nvme, usb};
    struct Case {
        Sample sample;
        Phase phase;
        std::vector<std::size_t> sizes;
        std::optional<BenchVerdict::Level> level;
    };
    // The running sample is in run 1 at test 0, which is step 5, so it holds five samples: two of
    // the write, which comes first in a run, and one of each other test.
    const Case cases[] = {
        {Sample::invite, Phase::confirm(), {0, 0, 0, 0}, std::nullopt},
        {Sample::inviteNoVolume, Phase::confirm(), {0, 0, 0, 0}, std::nullopt},
        {Sample::running, Phase::running(1, 0), {1, 2, 1, 1}, std::nullopt},
        {Sample::jackpot, Phase::done(), {3, 3, 3, 3}, BenchVerdict::Level::jackpot},
        {Sample::solid, Phase::done(), {3, 3, 3, 3}, BenchVerdict::Level::solid},
        {Sample::gentle, Phase::done(), {3, 3, 3, 3}, BenchVerdict::Level::gentle},
        {Sample::refused, Phase::refused(), {0, 0, 0, 0}, std::nullopt},
        {Sample::failed, Phase::failed("Writing the test file failed. Is the volume full?"), {0, 0, 0, 0}, std::nullopt},
    };
    // Guards the indexing below, and a sample added to the list needs a row here before the test
    // passes again.
    ASSERT_EQ(std::size(BenchmarkModel::allSamples), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(static_cast<int>(c.sample));
        EXPECT_EQ(BenchmarkModel::allSamples[i], c.sample);
        const auto model = BenchmarkModel::sample(c.sample, world.services(), brisbane);
        EXPECT_EQ(model->phase(), c.phase);
        for (std::size_t test = 0; test < 4; ++test) EXPECT_EQ(model->runs().samples[test].size(), c.sizes[test]);
        const auto drive = BenchmarkModel::sampleDrive(c.sample, sampleDrives);
        if (c.level) {
            EXPECT_EQ(model->ranAt(), BenchmarkModel::sampleDate(brisbane));
            // The level is worked out from the sample's runs and the ceiling of its sample drive,
            // so neither can change without regard to the other.
            EXPECT_EQ(BenchVerdict(model->runs(), drive.ceilingMBps, drive.link, model->ranAt()).level, *c.level);
        } else {
            EXPECT_EQ(model->ranAt(), std::nullopt);
        }
        EXPECT_EQ(model->peak(), c.sample == Sample::running ? 1560 : 0);
        EXPECT_EQ(model->live(), (c.sample == Sample::running ? BenchmarkModel::Live{1212, 0.58} : BenchmarkModel::Live{}));
        if (c.sample == Sample::inviteNoVolume) {
            EXPECT_EQ(drive, usb);
        } else {
            EXPECT_EQ(drive.name, (c.sample == Sample::gentle ? usb : nvme).name);
            EXPECT_EQ(drive.mountPoint, "/Volumes/External Data");
            EXPECT_EQ(drive.volumeName, "External Data");
            EXPECT_EQ(drive.space, (FreeSpace{1'620'000'000'000, 2'000'000'000'000}));
        }
    }
}

TEST(BenchmarkModel, RunsOnAThreadOfItsOwnIntoARealFolder)
{
    TestSupport::TemporaryFolder folder;
    ManualQueue queue;
    auto services = BenchmarkModel::Services::host([&](BenchmarkModel::Task task) { queue.post(std::move(task)); }, {});
    auto folders = std::make_shared<ScriptedFolders>();
    services.folders = folders;
    // The journal goes into the temporary folder, which keeps the test away from the one the
    // application uses.
    services.journal = std::make_shared<TestFileJournal>(folder / "journal.json");
    auto model = BenchmarkModel::create(services);
    auto log = std::make_shared<BenchmarkLog>(nullptr);
    model->setLog(log);
    // The counters may already hold writes from earlier tests in this process, so only the
    // difference is checked.
    const auto before = Footprint::benchWrites();

    const std::int64_t fileBytes = 4 * 1024 * 1024 + 2560;
    model->start(folder.path(), usbDrive(), fileBytes, 0.05);
    // The benchmark works on its own thread and posts its updates to the queue; they run here, on
    // the test's thread, until the phase leaves running or two minutes pass.
    ASSERT_TRUE(queue.drainUntil([&] { return model->phase().kind != Phase::Case::running; }, std::chrono::seconds(120)));
    ASSERT_EQ(model->phase(), Phase::done()) << model->phase().reason;
    for (const auto& list : model->runs().samples) EXPECT_EQ(list.size(), 3u);
    EXPECT_TRUE(log->savedFor(usbDrive(), {usbDrive()}));
    const auto after = Footprint::benchWrites();
    // Three sequential writes of 4,196,864 bytes make at least 12,590,592; the random writes come
    // on top, so this is a lower bound. They count for other drives and leave the internal figure
    // alone.
    EXPECT_GE(after.otherDrives - before.otherDrives, static_cast<std::uint64_t>(3 * fileBytes));
    EXPECT_EQ(after.internalSSD, before.internalSSD);
    // The journal may lie in the same folder, so the check looks for names of test files and does
    // not expect an empty folder.
    for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
        EXPECT_FALSE(Bench::isTestFileName(entry.path().filename().string())) << entry.path();
    }
}
