#include "Pelloran/rules/handover/ScriptedAccessoryAccess.h"
#include "Pelloran/rules/handover/USBHealth.h"

#include "DriveKit/discovery/Discovery.h"
#include "DriveKit/scan/SurfaceScan.h"
#include "Platform/SimulatedMachine.h"
#include "Platform/StandIns.h"
#include "Platform/usbhost/SimulatedUSBHost.h"
#include "TestSupport/TestSupport.h"

#include <nlohmann/json.hpp>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <stop_token>

using namespace Pelloran;
using DriveKit::SurfaceScan::Mode;
using DriveKit::SurfaceScan::Result;

using TestSupport::seconds;

namespace {

double secondsOf(Support::Duration duration) { return std::chrono::duration<double>(duration).count(); }

// An enclosure of usb-scan.json whose disk stops answering from its first
// read on, and the person (or the program's end) stopping the scan while the
// transport waits for that read.
struct Enclosure {
    const char* disk;
    std::int64_t locationID;
    const char* transport;
};

void PrintTo(const Enclosure& enclosure, std::ostream* out) { *out << enclosure.disk << " (" << enclosure.transport << ")"; }

const Enclosure bulkOnly{"disk7", 284773511593984, "Bulk-Only"};
const Enclosure uas{"disk6", 564049465049088, "USB Attached SCSI"};

// The stop comes this long after the drive was taken: well inside the first
// read's 30 s wait, which nothing answers.
constexpr double stopAfterTakenSeconds = 12;

class StoppedUSBScan : public ::testing::TestWithParam<Enclosure> {
protected:
    // The disk as the test needs it; here, silent from its first read on.
    virtual void shape(nlohmann::json& disk) { disk["stopsAnsweringAfterReads"] = 0; }

    void SetUp() override
    {
        std::ifstream in(TestSupport::fixturePath("machines/usb-scan.json"));
        std::stringstream text;
        text << in.rdbuf();
        auto json = nlohmann::json::parse(text.str());
        shape(json["blockDevices"][GetParam().disk]);
        auto machine = Platform::SimulatedMachine::parse(json.dump(), TestSupport::fixturePath("machines/usb-scan.json"));
        ASSERT_TRUE(machine.ok()) << machine.error().description;
        auto made = Platform::StandIns::forMachine(Platform::Machine::simulated(machine.value()), clock, clock);
        ASSERT_TRUE(made.ok()) << made.error();
        standIns = made.value();
        const auto host = std::dynamic_pointer_cast<Platform::SimulatedUSBHost>(standIns.usbHost);
        ASSERT_TRUE(host);
        target = host->target(GetParam().locationID);
        ASSERT_TRUE(target);
        services.checker = DriveKit::Checker::Services::of(standIns, clock);
        services.checker.isRoot = [] { return true; };
        services.checker.ending = ending.get_token();
        services.access = std::make_shared<ScriptedAccessoryAccess>(ScriptedAccessoryAccess::Script{}, clock);
        services.available = true;
        services.log = [this](const std::string& line) { log.push_back(line); };
        clock.advance(seconds(21)); // both enclosures attached and settled
    }

    // Scans the drive; `stopping` runs on the scan's thread `stopAfterSeconds`
    // after the drive was taken (by default from within the wait for the first read).
    USBHealth::ScanOutcome scanStoppedBy(const std::function<void()>& stopping)
    {
        const auto found = DriveKit::Discovery::drive(standIns.tree->snapshot(), GetParam().disk);
        EXPECT_TRUE(found.has_value());
        const auto onStep = [&](USBStep step) {
            steps.push_back(step);
            if (step == USBStep::reading) {
                clock.schedule(seconds(stopAfterSeconds), [&, stopping] {
                    stoppedAt = clock.uptime();
                    stopping();
                });
            }
            if (step == USBStep::returning) givenBackAt = clock.uptime();
        };
        auto outcome = USBHealth::scan(found.value_or(DriveKit::Drive{}), "Archive", true, mode, 65'536, services,
                                       onStep, stop.get_token(), [this](const Result& r) {
                                           reports.push_back(r);
                                           if (onReport) onReport(r);
                                       });
        endedAt = clock.uptime();
        return outcome;
    }

    bool mounted()
    {
        const auto back = DriveKit::Discovery::drive(standIns.tree->snapshot(), GetParam().disk);
        return back && std::any_of(back->volumes.begin(), back->volumes.end(),
                                   [](const DriveKit::Volume& v) { return v.mountPoint.has_value(); });
    }

    bool logged(const std::string& prefix) const
    {
        return std::any_of(log.begin(), log.end(), [&](const std::string& line) { return line.rfind(prefix, 0) == 0; });
    }

    Mode mode = Mode::quick;
    double stopAfterSeconds = stopAfterTakenSeconds; // after the drive was taken
    Support::ManualClock clock;
    Platform::StandIns standIns;
    std::shared_ptr<Platform::SimulatedUSBTarget> target;
    USBHealth::Services services;
    std::stop_source stop;
    std::stop_source ending;
    std::vector<std::string> log;
    std::vector<USBStep> steps;
    std::vector<Result> reports;
    std::function<void(const Result&)> onReport; // on the scan's thread, after each progress report
    std::optional<Support::Duration> stoppedAt;
    std::optional<Support::Duration> givenBackAt;
    Support::Duration endedAt{};
};

} // namespace

// Cancel while the enclosure keeps the scan's first read waiting: the read
// is given up at once, the scan ends "Cancelled." with nothing counted, the
// interface goes back to the kernel's driver and the drive is mounted again.
TEST_P(StoppedUSBScan, CancelEndsTheScanAtOnceAndTheDriveComesBack)
{
    SCOPED_TRACE(GetParam().transport);
    const auto outcome = scanStoppedBy([this] { stop.request_stop(); });
    ASSERT_TRUE(stoppedAt.has_value()) << "the scan ended before the stop came";
    ASSERT_TRUE(givenBackAt.has_value());
    EXPECT_LE(secondsOf(*givenBackAt - *stoppedAt), 1.0) << "the device went back that long after the stop";
    ASSERT_TRUE(outcome.result.ok()) << USBHealth::describe(outcome.result.error());
    const auto& result = outcome.result.value();
    EXPECT_EQ(result.cancelled, std::optional<bool>(true));
    EXPECT_EQ(result.stopped, std::optional<std::string>("Cancelled."));
    EXPECT_FALSE(result.stalledOn.has_value()) << "a stop is not the enclosure's failure";
    EXPECT_EQ(result.readsDone, 0);
    EXPECT_EQ(result.failedReads, 0);
    EXPECT_TRUE(target->kernelDriverAttached()) << ::testing::PrintToString(target->events());
    EXPECT_TRUE(outcome.driveReturned);
    EXPECT_TRUE(mounted());
    EXPECT_EQ(steps.back(), USBStep::returning);
}

// The program ends while the read waits: the device is given up on and given
// back at once, and nothing waits for the drive to come back.
TEST_P(StoppedUSBScan, TheProgramsEndGivesTheDeviceBackWithoutWaitingForIt)
{
    SCOPED_TRACE(GetParam().transport);
    const auto outcome = scanStoppedBy([this] { ending.request_stop(); });
    ASSERT_TRUE(stoppedAt.has_value());
    EXPECT_LE(secondsOf(endedAt - *stoppedAt), 1.0) << "the scan ended that long after the program's end began";
    ASSERT_TRUE(outcome.result.ok()) << USBHealth::describe(outcome.result.error());
    EXPECT_EQ(outcome.result.value().cancelled, std::optional<bool>(true));
    EXPECT_TRUE(target->kernelDriverAttached()) << ::testing::PrintToString(target->events());
    EXPECT_TRUE(logged("The program is ending; not waiting for the drive to come back.")) << ::testing::PrintToString(log);
}

INSTANTIATE_TEST_SUITE_P(Transports, StoppedUSBScan, ::testing::Values(bulkOnly, uas),
                         [](const ::testing::TestParamInfo<Enclosure>& param) {
                             return std::string(param.param.disk) == "disk7" ? "BulkOnly" : "UAS";
                         });

// A disk whose second planned read of a quick scan finds bad blocks, and
// which leaves the read after it waiting: the bad read is held until a later
// read, or a re-read of a known-good spot, shows the enclosure still answers.
// A stop gives up on the device at once, so neither can come; the drive's own
// answer to the bad read, a medium error, shows it instead.
class CancelledAmidBadBlocks : public StoppedUSBScan {
protected:
    void shape(nlohmann::json& disk) override
    {
        const auto blocks = disk["blocks"].get<std::uint64_t>();
        const std::uint64_t step = blocks / 2047; // quick reads lie about this far apart
        disk["regions"] = nlohmann::json::array(
            {{{"firstBlock", 2048}, {"blocks", step * 3 / 2 - 2048}, {"answer", "unreadable"}}});
        // Negotiation's read at block 0, the failed read and its first piece answer; the next read waits.
        disk["stopsAnsweringAfterReads"] = 3;
    }

    // Scans with a stop asked `afterSeconds` after the report of the failed
    // read, or from within that report when 0.
    void expectTheHeldReadCounted(double afterSeconds)
    {
        onReport = [this, afterSeconds, first = true](const Result&) mutable {
            if (!first) return;
            first = false;
            if (afterSeconds == 0) stop.request_stop();
            else clock.schedule(seconds(afterSeconds), [this] { stop.request_stop(); });
        };
        const auto outcome = scanStoppedBy([] {});
        ASSERT_TRUE(outcome.result.ok()) << USBHealth::describe(outcome.result.error());
        const auto& result = outcome.result.value();
        EXPECT_EQ(result.cancelled, std::optional<bool>(true));
        EXPECT_EQ(result.stopped, std::optional<std::string>("Cancelled."));
        EXPECT_EQ(result.readsDone, 2) << "the warm-up read and the failed one";
        EXPECT_EQ(result.failedReads, 1);
        ASSERT_TRUE(result.reads.has_value());
        const auto chunkBlocks = static_cast<std::uint64_t>(result.reads->chunkBytes / result.blockSize);
        EXPECT_EQ(result.unreadable, (std::vector<std::uint64_t>{DriveKit::SurfaceScan::lba(
                                         1, Mode::quick, result.totalBlocks, chunkBlocks, result.readsPlanned)}));
        EXPECT_TRUE(target->kernelDriverAttached()) << ::testing::PrintToString(target->events());
    }
};

// Cancel while a failed read is held: the drive answered it with a medium
// error, so it counts, and the scan still ends "Cancelled.".
TEST_P(CancelledAmidBadBlocks, BetweenReadsTheHeldReadCounts) { expectTheHeldReadCounted(0); }

// Cancel while the next read waits: that read, cut short by the stop, says
// nothing of the drive and is not counted; the held one is.
TEST_P(CancelledAmidBadBlocks, DuringTheNextReadTheHeldReadCountsAndTheCutReadDoesNot) { expectTheHeldReadCounted(2); }

INSTANTIATE_TEST_SUITE_P(Transports, CancelledAmidBadBlocks, ::testing::Values(bulkOnly, uas),
                         [](const ::testing::TestParamInfo<Enclosure>& param) {
                             return std::string(param.param.disk) == "disk7" ? "BulkOnly" : "UAS";
                         });

// A Bulk-Only enclosure whose disk stops answering after 50 reads of a full
// scan: each later read waits out its time-out, and the enclosure still takes
// the reset recovery after it, so the reads that failed are held. Neither
// they nor anything after them was answered, so a stop counts none of them:
// the sectors were never shown to be bad. (A USB Attached SCSI enclosure that
// leaves a read unanswered is wedged at once, and the scan ends by itself.)
class StalledMidScan : public StoppedUSBScan {
protected:
    void shape(nlohmann::json& disk) override { disk["stopsAnsweringAfterReads"] = 50; }

    void expectNothingCounted(double stopAfter, const std::function<void()>& stopping)
    {
        mode = Mode::full;
        stopAfterSeconds = stopAfter;
        const auto outcome = scanStoppedBy(stopping);
        ASSERT_TRUE(stoppedAt.has_value()) << "the scan ended before the stop came";
        ASSERT_TRUE(outcome.result.ok()) << USBHealth::describe(outcome.result.error());
        const auto& result = outcome.result.value();
        EXPECT_EQ(result.cancelled, std::optional<bool>(true));
        EXPECT_EQ(result.stopped, std::optional<std::string>("Cancelled."));
        EXPECT_EQ(result.readsDone, 50);
        EXPECT_EQ(result.failedReads, 0);
        EXPECT_TRUE(result.unreadable.empty()) << ::testing::PrintToString(result.unreadable);
        ASSERT_TRUE(result.map.has_value());
        EXPECT_EQ(result.map->tally().count(DriveKit::ScanMap::State::unreadable), 0u);
        EXPECT_TRUE(target->kernelDriverAttached()) << ::testing::PrintToString(target->events());
    }
};

TEST_P(StalledMidScan, CancelCountsNoneOfTheUnansweredReads)
{
    expectNothingCounted(70, [this] { stop.request_stop(); });
}

TEST_P(StalledMidScan, TheProgramsEndCountsNoneOfTheUnansweredReads)
{
    expectNothingCounted(240, [this] { ending.request_stop(); });
}

INSTANTIATE_TEST_SUITE_P(Transports, StalledMidScan, ::testing::Values(bulkOnly),
                         [](const ::testing::TestParamInfo<Enclosure>&) { return std::string("BulkOnly"); });

// A health check through the hand-over whose enclosure leaves every command
// without a status: Cancel gives up on the command in flight, the check ends
// cancelled (nothing of the drive was learnt) and the device goes back.
TEST(StoppedUSBCheck, CancelEndsTheCheckAtOnceAndTheDriveComesBack)
{
    std::ifstream in(TestSupport::fixturePath("machines/usb-scan.json"));
    std::stringstream text;
    text << in.rdbuf();
    auto json = nlohmann::json::parse(text.str());
    for (auto& device : json["usbHost"]["devices"]) {
        if (device["locationID"] == bulkOnly.locationID) device["faults"] = {{{"fault", "statusTimeout"}, {"times", 0}}};
    }
    auto machine = Platform::SimulatedMachine::parse(json.dump(), TestSupport::fixturePath("machines/usb-scan.json"));
    ASSERT_TRUE(machine.ok()) << machine.error().description;
    Support::ManualClock clock;
    auto standIns = Platform::StandIns::forMachine(Platform::Machine::simulated(machine.value()), clock, clock);
    ASSERT_TRUE(standIns.ok()) << standIns.error();
    const auto target = std::dynamic_pointer_cast<Platform::SimulatedUSBHost>(standIns.value().usbHost)->target(bulkOnly.locationID);
    ASSERT_TRUE(target);
    USBHealth::Services services;
    services.checker = DriveKit::Checker::Services::of(standIns.value(), clock);
    services.checker.isRoot = [] { return true; };
    services.access = std::make_shared<ScriptedAccessoryAccess>(ScriptedAccessoryAccess::Script{}, clock);
    services.available = true;
    clock.advance(seconds(21));

    std::stop_source stop;
    std::optional<Support::Duration> stoppedAt;
    std::optional<Support::Duration> givenBackAt;
    const auto onStep = [&](USBStep step) {
        if (step == USBStep::reading) {
            // Inside the first command's wait for its status.
            clock.schedule(seconds(2), [&] {
                stoppedAt = clock.uptime();
                stop.request_stop();
            });
        }
        if (step == USBStep::returning) givenBackAt = clock.uptime();
    };
    const auto drive = DriveKit::Discovery::drive(standIns.value().tree->snapshot(), bulkOnly.disk);
    ASSERT_TRUE(drive.has_value());
    const auto outcome = USBHealth::check(*drive, "Archive", true, services, onStep, stop.get_token());
    ASSERT_TRUE(stoppedAt.has_value()) << "the check ended before the stop came";
    ASSERT_TRUE(givenBackAt.has_value());
    EXPECT_LE(secondsOf(*givenBackAt - *stoppedAt), 1.0);
    ASSERT_FALSE(outcome.result.ok());
    EXPECT_TRUE(USBHealth::isFailure(outcome.result.error(), USBHealth::Failure::Kind::cancelled))
        << USBHealth::describe(outcome.result.error());
    EXPECT_TRUE(target->kernelDriverAttached()) << ::testing::PrintToString(target->events());
    EXPECT_TRUE(outcome.driveReturned);
}
