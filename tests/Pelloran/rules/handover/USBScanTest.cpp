/*
 * Tests the surface scan of a handed-over USB drive, and the log line that sums it up. The fixture
 * tests build a simulated machine in SetUp, move the clock with at, and run USBHealth::scan, which
 * takes the drive, reads it and gives it back while filling log and steps. What the scan read, why
 * it stopped and whether the drive returned are judged separately, because a stopped scan still
 * has a result. The USBScanLine tests skip the machine: they fill in a Result by hand and compare
 * the text made from it.
 */
#include "Pelloran/rules/handover/ScriptedAccessoryAccess.h"
#include "Pelloran/rules/handover/USBHealth.h"
#include "Pelloran/rules/scan/ScanWording.h"

#include "DriveKit/discovery/Discovery.h"
#include "Platform/SimulatedMachine.h"
#include "Platform/StandIns.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

using namespace Pelloran;
using DriveKit::SurfaceScan::Mode;
using DriveKit::SurfaceScan::Result;

namespace {

// usb-scan.json on one fake clock: disk7 (Bulk-Only)
// and disk6 (UAS), attached from the start, each with a slow and an unreadable stretch; the
// scripted user hands a drive over 4 s after being asked.
class USBScanTest : public ::testing::Test {
protected:
    // Runs before each test, so every one starts with a new machine and clock, and with empty log
    // and steps.
    void SetUp() override
    {
        auto machine = Platform::SimulatedMachine::load(TestSupport::fixturePath("machines/usb-scan.json"));
        ASSERT_TRUE(machine.ok()) << machine.error().description;
        auto made = Platform::StandIns::forMachine(Platform::Machine::simulated(machine.value()), clock, clock);
        ASSERT_TRUE(made.ok()) << made.error();
        standIns = made.value();
        services.checker = DriveKit::Checker::Services::of(standIns, clock);
        // Replaces the check just installed by the line above, so the order matters; the tests
        // then run without root rights.
        services.checker.isRoot = [] { return true; };
        services.access = std::make_shared<ScriptedAccessoryAccess>(ScriptedAccessoryAccess::Script{}, clock);
        services.available = true;
        services.log = [this](const std::string& line) { log.push_back(line); };
    }
    // Moves to a time counted from start and does nothing if a scan has already carried the clock
    // past it.
    void at(double seconds)
    {
        const auto target = start + std::chrono::duration_cast<Support::Duration>(std::chrono::duration<double>(seconds));
        if (target > clock.uptime()) clock.advance(target - clock.uptime());
    }
    DriveKit::Drive drive(const std::string& name)
    {
        auto found = DriveKit::Discovery::drive(standIns.tree->snapshot(), name);
        EXPECT_TRUE(found.has_value()) << name;
        return found.value_or(DriveKit::Drive{});
    }
    USBHealth::ScanOutcome scan(const DriveKit::Drive& d, std::stop_token stop = {},
                                std::function<void(const Result&)> progress = {})
    {
        // The system's 64 KB reads keep the simulated transfers small.
        return USBHealth::scan(d, "Archive", false, Mode::quick, 65'536, services,
                               [this](USBStep step) { steps.push_back(step); }, stop, std::move(progress));
    }
    // Tests the beginning of each line, because a scan's line goes on with timings that the tests
    // do not fix.
    bool logged(const std::string& prefix) const
    {
        return std::any_of(log.begin(), log.end(), [&](const std::string& line) { return line.rfind(prefix, 0) == 0; });
    }

    Support::ManualClock clock;
    Support::Duration start = clock.uptime();
    Platform::StandIns standIns;
    USBHealth::Services services;
    std::vector<std::string> log;
    std::vector<USBStep> steps;
};

} // namespace

// Over both transports: the scan reads through the taken device, finds the
// slow and the unreadable stretch, and the drive is given back and returns.
TEST_F(USBScanTest, AQuickScanReadsTheHandedOverDriveAndGivesItBack)
{
    // disk7 is a 4 TB disk, past READ (10)'s reach; disk6 is read with READ (10).
    for (const auto& [name, arrives, reads] : {std::tuple<std::string, double, std::string>{"disk7", 11, "READ (16)"},
                                               {"disk6", 21, "READ (10)"}}) {
        SCOPED_TRACE(name);
        at(arrives);
        // Both lists still hold the previous drive's run, and the steps are compared as a whole
        // below.
        log.clear();
        steps.clear();
        int reports = 0;
        const auto outcome = scan(drive(name), {}, [&](const Result&) { ++reports; });
        ASSERT_TRUE(outcome.result.ok()) << USBHealth::describe(outcome.result.error());
        const auto& result = outcome.result.value();
        EXPECT_TRUE(result.finished());
        EXPECT_FALSE(result.stopped.has_value());
        // The plan is the same for both drives, whatever their size or read command: 2048 reads,
        // here of 64 KB each.
        EXPECT_EQ(result.readsPlanned, 2048);
        EXPECT_GE(result.slowReads, 1);
        EXPECT_GE(result.unreadableCount(), 1);
        ASSERT_FALSE(result.unreadable.empty());
        // Asks only that progress was reported at all, as the number of reports is not part of
        // what is tested.
        EXPECT_GT(reports, 0);
        EXPECT_TRUE(outcome.driveReturned);
        EXPECT_EQ(steps, (std::vector<USBStep>{USBStep::unmounting, USBStep::waitingForAssignment, USBStep::reading,
                                               USBStep::returning}));
        EXPECT_TRUE(logged("scan " + name + " (quick): 2048 of 2048 reads with " + reads + ", 64 KB, ")) << ::testing::PrintToString(log);
        EXPECT_TRUE(log.back().find("(the system reads 64 KB at once)") != std::string::npos) << log.back();
        // Mounted again after the scan, as before it.
        const auto back = drive(name);
        // Looks at a drive fetched after the scan, since the copy passed to it still shows the
        // earlier mounts. One mounted volume is enough.
        EXPECT_TRUE(std::any_of(back.volumes.begin(), back.volumes.end(),
                                [](const DriveKit::Volume& v) { return v.mountPoint.has_value(); }));
    }
}

TEST_F(USBScanTest, AStoppedScanKeepsWhatItReadAndStillGivesTheDriveBack)
{
    at(11);
    std::stop_source stop;
    const auto outcome = scan(drive("disk7"), stop.get_token(), [&](const Result& progress) {
        // The stop is asked for from inside the scan's own progress call, so it arrives while
        // reads are under way, after the hand-over.
        if (progress.readsDone >= 300) stop.request_stop();
    });
    ASSERT_TRUE(outcome.result.ok()) << USBHealth::describe(outcome.result.error());
    const auto& result = outcome.result.value();
    // The exact count is left open: a few more reads may finish before the stop takes effect, but
    // not all 2048.
    EXPECT_GE(result.readsDone, 300);
    EXPECT_LT(result.readsDone, 2048);
    EXPECT_TRUE(result.stopped.has_value());
    // Compared with a filled optional, so both an unset value and false would fail.
    EXPECT_EQ(result.cancelled, std::optional<bool>(true));
    EXPECT_EQ(steps.back(), USBStep::returning);
    EXPECT_TRUE(outcome.driveReturned);
    EXPECT_TRUE(logged("scan disk7 (quick): ")) << ::testing::PrintToString(log);
}

TEST_F(USBScanTest, WithoutTheHandOverNothingIsTouched)
{
    at(11);
    services.available = false;
    const auto outcome = scan(drive("disk7"));
    ASSERT_FALSE(outcome.result.ok());
    EXPECT_TRUE(USBHealth::isFailure(outcome.result.error(), USBHealth::Failure::Kind::unavailable));
    // The refusal comes before the unmount, the first step a scan reports, so the drive stays as
    // it was.
    EXPECT_TRUE(steps.empty());
    EXPECT_FALSE(logged("scan "));
}

TEST(USBScanLine, NamesTheReadsTheStopAndTheSystemsReadSize)
{
    Result read(Mode::full);
    read.readsPlanned = 2048;
    read.readsDone = 300;
    read.failedReads = 2;
    read.slowReads = 3;
    read.slowestMs = 812.4;
    read.seconds = 75.2;
    // With false the line names READ (10), and 524288 bytes are written as 512 KB. The times lose
    // their fractions: 812.4 ms becomes 812 and 75.2 s becomes 75.
    read.reads = DriveKit::SurfaceScan::Reads{false, 524288};
    // Copied once all the figures are set, so the two lines differ in the stop reason and in the
    // system's read size.
    Result stoppedWhileReading = read;
    stoppedWhileReading.stopped = "You stopped the scan.";
    // Stopped while the scan still looked for a way of reading: nothing planned, nothing read.
    Result stoppedFirst(Mode::full);
    // A known size does not count as reading: with no reads done, the line gives only the reason
    // for the end.
    stoppedFirst.totalBlocks = 7'814'037'168;
    stoppedFirst.stopped = "Cancelled.";
    stoppedFirst.cancelled = true;
    Result unanswered(Mode::quick);
    // Names the read that got no answer, which is how the line can tell the command and its 64 KB
    // although no read was done.
    unanswered.stalledOn = DriveKit::SurfaceScan::Reads{false, 65536};
    unanswered.stopped = "The enclosure stopped answering.";

    struct Case {
        const char* name;
        Result result;
        // Nothing here is written as "an unknown amount". A known size stays in KB even when
        // large: 1'048'576 bytes give 1024 KB.
        std::optional<std::int64_t> maxBytes;
        const char* line;
    };
    const std::vector<Case> cases{
        {"read", read, std::nullopt,
         "scan disk4 (full): 300 of 2048 reads with READ (10), 512 KB, 2 unreadable, 3 slow, slowest 812 ms, 75 s "
         "(the system reads an unknown amount at once)"},
        {"stopped while reading", stoppedWhileReading, 1'048'576,
         "scan disk4 (full): 300 of 2048 reads with READ (10), 512 KB, 2 unreadable, 3 slow, slowest 812 ms, 75 s, "
         "stopped: You stopped the scan. (the system reads 1024 KB at once)"},
        {"stopped before the first read", stoppedFirst, 65536,
         "scan disk4 (full): ended before its first read: Cancelled. (the system reads 64 KB at once)"},
        {"first read unanswered", unanswered, 65536,
         "scan disk4 (quick): ended before its first read, which went unanswered with READ (10), 64 KB: The enclosure "
         "stopped answering. (the system reads 64 KB at once)"},
    };
    for (const auto& c : cases) EXPECT_EQ(USBHealth::scanLine("disk4", c.result, c.maxBytes), c.line) << c.name;
}

// The usb log and the scan card tell the slowest read in the same whole
// milliseconds: one rounding, halves away from zero.
TEST(USBScanLine, TellsTheSlowestReadAsTheScanCardDoes)
{
    // 7.49 must give 7: rounding first to tenths would make it 7.5 and then 8. 12.9 must give 13,
    // which rules out cutting off the fraction.
    for (const auto& [slowest, shown] : std::vector<std::pair<double, const char*>>{
             {7.64, "8"}, {7.5, "8"}, {7.49, "7"}, {12.9, "13"}, {812.4, "812"}}) {
        Result result(Mode::full);
        result.readsPlanned = 2048;
        result.readsDone = 50;
        result.reads = DriveKit::SurfaceScan::Reads{false, 524288};
        result.slowestMs = slowest;
        const std::string line = USBHealth::scanLine("disk7", result, std::nullopt);
        EXPECT_NE(line.find(std::string("slowest ") + shown + " ms"), std::string::npos) << line;
        // No failed read is set on the result, so the card's text opens with "Nothing unreadable."
        EXPECT_EQ(Pelloran::ScanWording::details(result), std::string("Nothing unreadable. Slowest read ") + shown + " ms.");
    }
}
