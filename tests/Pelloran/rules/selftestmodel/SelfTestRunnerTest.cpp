#include "Pelloran/rules/selftestmodel/SelfTestRunner.h"

#include "DriveKit/smart/ata/ATASMARTLib.h"
#include "Platform/SimulatedMachine.h"
#include "Platform/smart/SimulatedSMARTClients.h"
#include "Support/Logger.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <memory>

using namespace Pelloran;
using DriveKit::SelfTest::Entry;
using DriveKit::SelfTest::Kind;
using DriveKit::SelfTest::Outcome;

namespace {

// The runner over the simulated machine whose drives script their self-tests
// (fixtures/machines/selftests.json), on a clock the test moves, with the
// drive work done at once.
struct Bench {
    explicit Bench(bool realHooks = false, bool underTests = false)
    {
        const auto machine = Platform::SimulatedMachine::load(TestSupport::fixturePath("machines/selftests.json"));
        EXPECT_TRUE(machine.ok());
        clients = std::make_shared<Platform::SimulatedSMARTClients>(*machine.value());
        EXPECT_TRUE(clients->problems().empty());
        SelfTestRunner::Services services;
        services.drive = SelfTestRunner::Drive::forClients(clients);
        services.drive.isReal = realHooks;
        services.drive.ended = [this] {
            ++ended;
            if (onEnded) onEnded();
        };
        services.detached = [](std::function<void()> job, std::function<void()> then) {
            job();
            then();
        };
        services.scheduler = &clock;
        services.underTests = underTests;
        runner = std::make_unique<SelfTestRunner>(std::move(services));
    }

    static DriveSummary drive(const std::string& bsdName)
    {
        DriveSummary summary;
        summary.id = bsdName;
        summary.bsdName = bsdName;
        summary.usbKey = "34603008-" + bsdName;
        summary.capacityBytes = 1'000'204'886'016;
        summary.liveUSBHealth = true;
        return summary;
    }

    std::optional<SelfTestRunner::Run> run(const std::string& bsdName) const
    {
        const auto found = runner->runs().find(SelfTestRunner::runKey(drive(bsdName)));
        if (found == runner->runs().end()) return std::nullopt;
        return found->second;
    }

    // The run's percentage after each pause, until the run is gone.
    std::vector<int> follow(const std::string& bsdName, std::chrono::seconds pause)
    {
        std::vector<int> seen;
        for (int step = 0; step < 40 && run(bsdName); ++step) {
            clock.advance(pause);
            if (const auto now = run(bsdName)) seen.push_back(now->percentDone);
        }
        return seen;
    }

    Support::ManualClock clock;
    std::shared_ptr<Platform::SimulatedSMARTClients> clients;
    std::unique_ptr<SelfTestRunner> runner;
    int ended = 0;
    std::function<void()> onEnded;
};

template <typename Map>
auto lookUp(const Map& map, const ListKey& key) -> std::optional<typename Map::mapped_type>
{
    const auto found = map.find(key);
    if (found == map.end()) return std::nullopt;
    return found->second;
}

} // namespace

// A short test on each scripted drive, from the button to its end: what the
// card shows on the way, the result kept, the drive's log and the refresh.
TEST(SelfTestRunner, ShortTestsFollowedToTheirEnd)
{
    struct Case {
        std::string disk;
        std::vector<int> percents; // the run's percentage after each reading that kept it
        std::optional<SelfTestRunner::Finished> finished;
        std::optional<std::string> problem;
        std::optional<Entry> newestLogged; // the drive's log afterwards
        std::vector<std::string> logged;   // the selftest log's lines
    };
    const Entry failedRead{1, Outcome::readFailure, 1311, 976'762'584};
    const std::vector<Case> cases{
        // The first reading still shows the result of the test before: it is not taken for this one's.
        {"disk4", {0, 10, 20, 30, 40, 50, 60, 70, 80, 90},
         SelfTestRunner::Finished{Kind::short_, Outcome::passed, 90, std::nullopt, std::nullopt}, std::nullopt,
         Entry{1, Outcome::passed, 1311, std::nullopt},
         {"short self-test of disk4 started", "short self-test of disk4 ended: passed"}},
        {"disk5", {10, 20, 30, 40, 50}, SelfTestRunner::Finished{Kind::short_, Outcome::readFailure, 50, 512, failedRead},
         std::nullopt, failedRead,
         {"short self-test of disk5 started", "short self-test of disk5 ended: readFailure, first failing sector 976762584"}},
        {"disk6", {10, 20}, SelfTestRunner::Finished{Kind::short_, Outcome::abortedByHost, 20, std::nullopt, std::nullopt},
         std::nullopt, Entry{1, Outcome::abortedByHost, 1200, std::nullopt},
         {"short self-test of disk6 started", "short self-test of disk6 ended: abortedByHost"}},
        // The drive stops answering: no result, the user is told, nothing is refreshed.
        {"disk7", {10, 20, 30}, std::nullopt, SelfTestRunner::lostText(), std::nullopt,
         {"short self-test of disk7 started", "self-test of disk7: the drive stopped answering"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.disk);
        Support::ScopedMemoryLog log;
        Bench bench;
        const auto drive = Bench::drive(c.disk);
        const ListKey key = SelfTestRunner::runKey(drive);
        bench.runner->check(drive);
        EXPECT_EQ(lookUp(bench.runner->estimates(), key), (SelfTestRunner::Estimates{2, 30}));
        bench.runner->start(Kind::short_, drive);
        ASSERT_EQ(bench.run(c.disk), (SelfTestRunner::Run{Kind::short_, 0, 2}));
        EXPECT_EQ(bench.run(c.disk)->label(), "Short test · 0%");
        EXPECT_EQ(bench.run(c.disk)->remainingText(), "about 2 min left");

        EXPECT_EQ(bench.follow(c.disk, SelfTestRunner::shortInterval), c.percents);
        EXPECT_EQ(lookUp(bench.runner->finished(), key), c.finished);
        EXPECT_EQ(lookUp(bench.runner->problems(), key), c.problem);
        EXPECT_EQ(bench.ended, c.finished ? 1 : 0);
        EXPECT_FALSE(bench.runner->isPolling(key));
        EXPECT_EQ(bench.clock.pendingTasks(), 0u) << "the loop has ended";
        if (c.newestLogged) {
            const auto entries = DriveKit::ATASMARTLib::selfTestLog(*bench.clients, c.disk);
            ASSERT_FALSE(entries.empty());
            EXPECT_EQ(entries.front(), *c.newestLogged);
            EXPECT_EQ(entries.size(), 5u) << "the newest took the place of the oldest";
        }
        std::vector<std::string> lines;
        for (const auto& record : log.sink().records()) {
            if (record.category == "selftest") lines.push_back(record.message);
        }
        EXPECT_EQ(lines, c.logged);
        bench.runner->dismiss(key);
        EXPECT_FALSE(lookUp(bench.runner->finished(), key));
    }
}

// The runner's records follow a row (a drive in a port). Another drive
// plugged into that port later, of another serial, shows none of the drive
// before's: neither its result nor its problem nor its test durations; the
// same drive, read with or without its serial, keeps them.
TEST(SelfTestRunner, AnotherDriveInTheRowHasNoneOfTheRecordsOfTheOneBefore)
{
    struct Case {
        const char* what;
        std::string idNow; // the id of the drive in the row afterwards
        bool kept;
    };
    const Case cases[] = {
        {"another drive of the model in the port", "S3Z9NB0K999999", false},
        {"the same drive", "S3Z9NB0K123456", true},
        {"the same drive, read without its serial", "disk6", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bench bench;
        DriveSummary tested = Bench::drive("disk6");
        tested.id = "S3Z9NB0K123456";
        tested.model = "Samsung SSD 870 EVO 1TB";
        bench.runner->check(tested);
        bench.runner->start(Kind::short_, tested);
        bench.follow("disk6", SelfTestRunner::shortInterval);
        const auto key = SelfTestRunner::runKey(tested);
        ASSERT_TRUE(lookUp(bench.runner->finished(), key));

        DriveSummary now = tested;
        now.id = c.idNow;
        ASSERT_EQ(SelfTestRunner::runKey(now), key) << "the same row";
        int told = 0;
        bench.runner->observe([&] { ++told; });
        bench.runner->takeRow(now);
        EXPECT_EQ(lookUp(bench.runner->finished(), key).has_value(), c.kept);
        EXPECT_EQ(lookUp(bench.runner->estimates(), key).has_value(), c.kept);
        EXPECT_EQ(told, c.kept ? 0 : 1);
    }
}

// A drive that never shows the test it took (its log does not move) is not
// credited with the last test's result: after a few readings the card says it
// did not start. One that refuses the command says so at once, and one
// this user may not command says what to do.
TEST(SelfTestRunner, TestsTheDriveNeverRan)
{
    Bench bench;
    // A drive that keeps showing the status from before never ran the test.
    const auto stuck = Bench::drive("disk4");
    std::map<std::string, Platform::SimulatedSMARTClients::Drive> drives;
    {
        Platform::SimulatedSMARTClients::Drive drive;
        drive.protocol = Platform::SMARTProtocol::ata;
        std::vector<std::uint8_t> data(512, 0);
        data[372] = 2;
        data[373] = 30;
        drive.data = data;
        std::vector<std::uint8_t> log(512, 0);
        log[508] = 1;
        log[2] = 1;
        log[4] = 0xE8;
        log[5] = 0x03;
        drive.logs[6] = log;
        drive.selfTest = Platform::SimulatedSMARTClients::Drive::SelfTestScript{};
        drive.selfTest->staleReads = 20;
        drives.emplace("disk4", drive);
        auto refusing = drive;
        refusing.failures["executeOffLine"] = Platform::IOReturnCode::deviceError;
        drives.emplace("disk5", refusing);
        auto forbidden = drive;
        forbidden.failures["executeOffLine"] = Platform::IOReturnCode::notPrivileged;
        drives.emplace("disk6", forbidden);
    }
    auto clients = std::make_shared<Platform::SimulatedSMARTClients>(drives);
    SelfTestRunner::Services services;
    services.drive = SelfTestRunner::Drive::forClients(clients);
    services.drive.isReal = false;
    int ended = 0;
    services.drive.ended = [&ended] { ++ended; };
    services.detached = [](std::function<void()> job, std::function<void()> then) {
        job();
        then();
    };
    services.scheduler = &bench.clock;
    SelfTestRunner runner(std::move(services));

    runner.start(Kind::extended, stuck);
    const ListKey key = SelfTestRunner::runKey(stuck);
    for (int reading = 1; reading < SelfTestRunner::staleReadingLimit; ++reading) {
        bench.clock.advance(SelfTestRunner::extendedInterval);
        ASSERT_TRUE(runner.runs().count(key)) << "still waiting for the drive at reading " << reading;
    }
    bench.clock.advance(SelfTestRunner::extendedInterval);
    EXPECT_FALSE(runner.runs().count(key));
    EXPECT_FALSE(runner.finished().count(key)) << "the earlier passed test is not this one's result";
    EXPECT_EQ(lookUp(runner.problems(), key), SelfTestRunner::startFailureText());
    EXPECT_EQ(ended, 0);

    const auto refusing = Bench::drive("disk5");
    int changes = 0;
    runner.observe([&changes] { ++changes; });
    runner.start(Kind::short_, refusing);
    EXPECT_FALSE(runner.runs().count(SelfTestRunner::runKey(refusing)));
    EXPECT_EQ(lookUp(runner.problems(), SelfTestRunner::runKey(refusing)), SelfTestRunner::startFailureText());
    EXPECT_EQ(changes, 2) << "the run shown at once, then taken back with the text";
    EXPECT_EQ(bench.clock.pendingTasks(), 0u);

    // A user who may not send the drive commands is told what to do.
    const auto forbidden = Bench::drive("disk6");
    runner.start(Kind::short_, forbidden);
    EXPECT_EQ(lookUp(runner.problems(), SelfTestRunner::runKey(forbidden)), SelfTestRunner::permissionText());
}

// Under tests the real drives are never touched: no check, no start command.
TEST(SelfTestRunner, RealDrivesAreRefusedUnderTests)
{
    Bench bench(true, true);
    const auto drive = Bench::drive("disk4");
    bench.runner->check(drive);
    EXPECT_TRUE(bench.runner->estimates().empty());
    bench.runner->start(Kind::short_, drive);
    EXPECT_TRUE(bench.clients->startedSelfTests().empty());
    EXPECT_FALSE(bench.runner->runs().count(SelfTestRunner::runKey(drive)));
    EXPECT_EQ(lookUp(bench.runner->problems(), SelfTestRunner::runKey(drive)), SelfTestRunner::startFailureText());
}

// A test the drive already runs when the card is shown is adopted as a test
// of no known kind, read every 10 s, and ends with a result of no kind.
TEST(SelfTestRunner, AdoptsARunningTest)
{
    Bench bench;
    const auto drive = Bench::drive("disk6");
    ASSERT_TRUE(DriveKit::ATASMARTLib::startSelfTest(*bench.clients, Kind::extended, "disk6"));
    ASSERT_EQ(DriveKit::ATASMARTLib::selfTestProgress(*bench.clients, "disk6")->percentDone, 10);
    bench.runner->check(drive);
    ASSERT_EQ(bench.run("disk6"), (SelfTestRunner::Run{std::nullopt, 20, std::nullopt}));
    EXPECT_EQ(bench.run("disk6")->label(), "Self-test · 20%");
    EXPECT_EQ(bench.run("disk6")->remainingText(), std::nullopt);
    bench.clock.advance(std::chrono::seconds(9));
    EXPECT_EQ(bench.run("disk6")->percentDone, 20);
    bench.clock.advance(std::chrono::seconds(1));
    EXPECT_FALSE(bench.run("disk6")) << "aborted at 30%";
    EXPECT_EQ(lookUp(bench.runner->finished(), SelfTestRunner::runKey(drive)),
              (SelfTestRunner::Finished{std::nullopt, Outcome::abortedByHost, 20, std::nullopt, std::nullopt}));
    // A second check while nothing runs adopts nothing and changes no result.
    bench.runner->check(drive);
    EXPECT_FALSE(bench.run("disk6"));
}

// A test started while the loop of the drive's last test is still finishing
// is followed by that loop at the new pace: never two loops for one drive.
TEST(SelfTestRunner, OneLoopPerDrive)
{
    Bench bench;
    const auto drive = Bench::drive("disk6");
    bench.onEnded = [&] { bench.runner->start(Kind::extended, drive); };
    bench.runner->start(Kind::short_, drive);
    bench.clock.advance(std::chrono::seconds(15)); // 10%, 20%, then aborted at 30%: the result, and a new start
    EXPECT_EQ(bench.run("disk6"), (SelfTestRunner::Run{Kind::extended, 0, std::nullopt}));
    bench.runner->start(Kind::short_, drive); // a second press while it runs is ignored
    EXPECT_EQ(bench.run("disk6")->kind, Kind::extended);
    EXPECT_EQ(bench.clock.pendingTasks(), 1u);
    bench.clock.advance(std::chrono::seconds(29));
    EXPECT_EQ(bench.run("disk6")->percentDone, 0);
    bench.clock.advance(std::chrono::seconds(1));
    EXPECT_EQ(bench.run("disk6")->percentDone, 10);
    EXPECT_EQ(bench.clients->startedSelfTests().size(), 2u);
}

TEST(SelfTestRunner, Texts)
{
    struct Case {
        SelfTestRunner::Run run;
        std::string label;
        std::optional<std::string> remaining;
    };
    const std::vector<Case> cases{
        {{Kind::short_, 40, std::nullopt}, "Short test · 40%", std::nullopt},
        {{Kind::extended, 12, 60}, "Extended test · 12%", "about 53 min left"},
        {{std::nullopt, 60, std::nullopt}, "Self-test · 60%", std::nullopt},
        {{Kind::short_, 90, 2}, "Short test · 90%", "about 1 min left"}, // 0.2 rounds to 0, shown as 1
        {{Kind::extended, 25, 60}, "Extended test · 25%", "about 45 min left"},
        {{Kind::extended, 0, 1500}, "Extended test · 0%", "about 1,500 min left"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.run.label(), c.label);
        EXPECT_EQ(c.run.remainingText(), c.remaining) << c.label;
    }
    EXPECT_EQ(SelfTestRunner::durationText(2), "about 2 min");
    EXPECT_EQ(SelfTestRunner::durationText(119), "about 119 min");
    EXPECT_EQ(SelfTestRunner::durationText(120), "about 2 h");
    EXPECT_EQ(SelfTestRunner::durationText(150), "about 3 h");
}
