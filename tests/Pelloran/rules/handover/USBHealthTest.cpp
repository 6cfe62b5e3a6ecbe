/*
 * Runs the USB hand-over from end to end against a simulated machine: unmount, wait for the drive,
 * read it, give it back. A test calls load first, moves the clock with at until its drive has
 * arrived, looks the drive up and passes it to USBHealth::check or USBHealth::mountAgain. Both
 * report through the fixture's services, whose log collects in a vector, and check also fills
 * steps. These two lists grow from call to call, so a test that makes several runs clears what it
 * wants to compare. The last group needs no machine and checks only the wording of log lines.
 */
#include "Pelloran/rules/handover/CheckProblem.h"
#include "Pelloran/rules/handover/ScriptedAccessoryAccess.h"
#include "Pelloran/rules/handover/USBHealth.h"
#include "Pelloran/rules/healthdata/HealthDataTab.h"
#include "Pelloran/rules/model/ReportSummaries.h"

#include "DriveKit/arbitration/DiskArb.h"
#include "DriveKit/discovery/Discovery.h"
#include "Platform/SimulatedMachine.h"
#include "Platform/StandIns.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <sstream>

using namespace Pelloran;

namespace {

// usb-hand-over.json on one fake clock: drives arrive mounted at 10 s (disk7,
// Bulk-Only), 20 s (disk6, UAS), 40 s (disk9, held by Preview and a shell) and
// 60 s (disk11, slow to come back); the scripted user hands a drive over 4 s
// after being asked.
class USBHealthTest : public ::testing::Test {
protected:
    // The edit changes the parsed JSON before the machine is built from it, so a test can vary one
    // setting without a fixture of its own. Calling load again replaces the machine and the
    // services but leaves the clock, start, log and steps as they are.
    void load(const std::function<void(nlohmann::json&)>& edit = {})
    {
        const auto path = TestSupport::fixturePath("machines/usb-hand-over.json");
        std::ifstream file(path);
        auto json = nlohmann::json::parse(file);
        if (edit) edit(json);
        auto parsed = Platform::SimulatedMachine::parse(json.dump(), path);
        ASSERT_TRUE(parsed.ok()) << parsed.error().description;
        auto made = Platform::StandIns::forMachine(Platform::Machine::simulated(parsed.value()), clock, clock);
        ASSERT_TRUE(made.ok()) << made.error();
        standIns = made.value();
        services.checker = DriveKit::Checker::Services::of(standIns, clock);
        // Set after the line above, which replaces the whole checker, so that the tests need no
        // root rights.
        services.checker.isRoot = [] { return true; };
        services.access = std::make_shared<ScriptedAccessoryAccess>(ScriptedAccessoryAccess::Script{}, clock);
        services.available = true;
        services.log = [this](const std::string& line) { log.push_back(line); };
    }
    // The time counts from start, not from now, and the clock is never turned back. If a check
    // begun at 11 s has already used 5 s, at(21) adds only the remaining 5 s.
    void at(double seconds)
    {
        const auto target = start + std::chrono::duration_cast<Support::Duration>(std::chrono::duration<double>(seconds));
        if (target > clock.uptime()) clock.advance(target - clock.uptime());
    }
    // Each call takes a new snapshot and returns a copy, so a drive fetched before a hand-over
    // keeps showing the old state. A missing drive fails the test and gives an empty Drive.
    DriveKit::Drive drive(const std::string& name)
    {
        auto found = DriveKit::Discovery::drive(standIns.tree->snapshot(), name);
        EXPECT_TRUE(found.has_value()) << name;
        return found.value_or(DriveKit::Drive{});
    }
    USBHealth::Outcome check(const DriveKit::Drive& d, bool approved = false, std::stop_token stop = {})
    {
        return USBHealth::check(d, "Archive", approved, services, [this](USBStep step) { steps.push_back(step); }, stop);
    }

    Support::ManualClock clock;
    // Read from the clock, so it has to be declared after it.
    Support::Duration start = clock.uptime();
    Platform::StandIns standIns;
    USBHealth::Services services;
    std::vector<std::string> log;
    std::vector<USBStep> steps;
};

} // namespace

TEST_F(USBHealthTest, AHandedOverDriveIsReadGivenBackAndComesBack)
{
    load();
    for (const auto& name : {"disk7", "disk6"}) {
        // The loop variable is a const char*, so one side is made a std::string to compare the
        // text and not the pointers.
        at(name == std::string("disk7") ? 11 : 21);
        log.clear();
        steps.clear();
        const auto outcome = check(drive(name));
        ASSERT_TRUE(outcome.result.ok()) << name << ": " << USBHealth::describe(outcome.result.error());
        EXPECT_TRUE(outcome.driveReturned) << name;
        EXPECT_EQ(steps, (std::vector<USBStep>{USBStep::unmounting, USBStep::waitingForAssignment, USBStep::reading,
                                               USBStep::returning}))
            << name;
        EXPECT_EQ(log.front(), "waiting for the drive to be handed over") << name;
        // The scripted user needs 4 s and the guide is due after 2 s, so it shows even in a run
        // that succeeds.
        EXPECT_NE(std::find(log.begin(), log.end(), "not handed over after 2 s; showing the guide"), log.end()) << name;
        EXPECT_EQ(log.back().rfind("read ", 0), 0u) << log.back();
    }
    // The log was cleared at the start of the second pass, so this line belongs to disk6.
    EXPECT_EQ(log.back().find("read CT1000MX500SSD1: "), 0u) << log.back();
}

// A drive whose system gives no SMART data (Offsite, a WDC in a JMS578
// dock, at 50 s), checked through the hand-over: its summary's log lists
// every attribute the drive reported, under the SMART attributes tab.
TEST_F(USBHealthTest, AHandedOverDriveListsItsAttributes)
{
    load();
    at(51);
    const auto offsite = drive("disk10");
    const auto outcome = check(offsite);
    ASSERT_TRUE(outcome.result.ok()) << USBHealth::describe(outcome.result.error());
    const auto& report = outcome.result.value();
    // Without this, the comparison below would also hold for two empty lists.
    ASSERT_FALSE(report.attributes.empty());
    const auto summary = ataSummary(offsite, report, std::nullopt, Platform::MountConventions::mac());
    // The expected rows come from the same report, less what the drive's family ignores; a report
    // with no ATA part ignores nothing, hence the empty set.
    EXPECT_EQ(summary.healthLog,
              ataLogRows(report.attributes, report.ata ? report.ata->family.ignored : std::set<std::uint8_t>{}));
    EXPECT_EQ(HealthDataTabs::logTitle(summary), "SMART attributes");
    const auto tabs = HealthDataTabs::available(summary, true);
    EXPECT_NE(std::find(tabs.begin(), tabs.end(), HealthDataTab::log), tabs.end());
}

TEST_F(USBHealthTest, AnApprovedDriveHandedOverQuicklyIsNeverGuided)
{
    load([](nlohmann::json& json) { json["accessoryAccess"] = {{"assignAfterSeconds", 5}}; });
    at(11);
    const auto outcome = check(drive("disk7"), true);
    ASSERT_TRUE(outcome.result.ok());
    // Compared with the unapproved run of this drive, waitingForAssignment is absent; the unmount
    // and the return are still reported.
    EXPECT_EQ(steps, (std::vector<USBStep>{USBStep::unmounting, USBStep::reading, USBStep::returning}));
}

TEST_F(USBHealthTest, ABusyDriveIsRefusedWithItsHoldersAndLeftMounted)
{
    load();
    at(41);
    const auto outcome = check(drive("disk9"));
    ASSERT_FALSE(outcome.result.ok());
    // The title takes the name given here: check was told "Archive", yet the problem says "Notes
    // is in use".
    const auto problem = CheckProblem::forFailure(outcome.result.error(), "Notes", true);
    ASSERT_TRUE(problem);
    EXPECT_EQ(problem->step, USBStep::unmounting);
    EXPECT_EQ(problem->title, "Notes is in use");
    // Each process that holds it on a line of its own (the indexer lets go by
    // itself), then the advice on its own.
    EXPECT_EQ(problem->advice, "Preview (PID 512) has /Volumes/Notes/todo.txt open\n"
                               "zsh (PID 640) has its working folder at /Volumes/Notes/drafts\n"
                               "Close any files or apps using it, then try again.");
    // The unmount failed and nothing was read, yet returning is still the last step.
    EXPECT_EQ(steps.back(), USBStep::returning) << "the drive is given back on every path";
}

TEST_F(USBHealthTest, ADriveThatNeverComesBackKeepsItsReport)
{
    load(); // disk11 comes back only ten minutes after it is given back
    at(61);
    const auto outcome = check(drive("disk11"));
    ASSERT_TRUE(outcome.result.ok()) << "the return wait never fails the run";
    // The outcome keeps the report and the return apart, so one can succeed without the other.
    EXPECT_FALSE(outcome.driveReturned);
}

TEST_F(USBHealthTest, NothingStartsWithoutTheHandOverOrUSBFacts)
{
    load();
    at(11);
    services.available = false;
    const auto unavailable = check(drive("disk7"));
    ASSERT_FALSE(unavailable.result.ok());
    EXPECT_TRUE(USBHealth::isFailure(unavailable.result.error(), USBHealth::Failure::Kind::unavailable));
    EXPECT_TRUE(steps.empty());
    EXPECT_EQ(log, (std::vector<std::string>{"read failed: Reading health over USB needs macOS 27."}));

    services.available = true;
    auto bare = drive("disk7");
    // Changes this copy alone; the simulated machine still has the drive's USB facts.
    bare.usb.reset();
    EXPECT_FALSE(check(bare).result.ok());
    // No clearing is needed in between, as the first refusal reported no step either.
    EXPECT_TRUE(steps.empty());
}

TEST(USBHealthLog, WearListAndUnknownFiguresAreWrittenAsTheLogWants)
{
    std::vector<DriveKit::ATAAttribute> attributes(3);
    attributes[0].id = 233;
    attributes[0].value = 88;
    // One bit above the low 32, plus 5: the list is expected to show 5, so the upper part of the
    // raw value must be cut off.
    attributes[0].raw = (std::uint64_t{1} << 32) + 5;
    attributes[1].id = 177;
    attributes[1].value = 96;
    attributes[1].raw = 12;
    attributes[2].id = 9;
    // 177 is written before 233 although it was added later, and attribute 9 is left out because
    // it does not tell wear.
    EXPECT_EQ(USBHealth::wearList(attributes), "177=96 raw 12, 233=88 raw 5");
    EXPECT_EQ(USBHealth::wearList({}), "");

    // The closing line names the wear only of a drive that reports some: a
    // hard disk's line ends with its hours, never with an empty field.
    struct Case {
        const char* name;
        std::vector<DriveKit::ATAAttribute> attributes;
        std::string line;
    };
    const std::vector<Case> cases{
        {"wear reported", attributes, "read ST2000LM007: healthy, life ?, written ?, 30000 h on, wear 177=96 raw 12, 233=88 raw 5"},
        {"no wear attribute", {attributes[2]}, "read ST2000LM007: healthy, life ?, written ?, 30000 h on"},
        {"no attribute at all", {}, "read ST2000LM007: healthy, life ?, written ?, 30000 h on"},
    };
    for (const auto& c : cases) {
        // The figures left as nullopt are those the line shows as "?", while the 30000 hours are
        // known and printed.
        const DriveKit::HealthReport report({}, "ATA", "ST2000LM007", std::nullopt, std::nullopt, false, std::nullopt,
                                            std::nullopt, 30000, std::nullopt, {}, c.attributes);
        EXPECT_EQ(USBHealth::outcomeLine(report), c.line) << c.name;
    }
}

// Mount again: the device is handed over without asking (or not at all),
// given straight back, and its volume mounted, by the system or else by the
// arbiter; a drive still mounted is never taken.
TEST_F(USBHealthTest, MountAgain)
{
    struct Case {
        const char* name;
        bool withoutAsking;
        bool systemMounts;
        bool unmountFirst;
        bool handedOver;
        bool mountedAfter;
        std::string logged; // a line the log holds
    };
    const std::vector<Case> cases{
        {"the system mounts it", true, true, true, true, true, "mount again: back as disk7, mounted"},
        {"the arbiter mounts it", true, false, true, true, true, "mount again: back as disk7, mounted"},
        {"never handed over", false, true, true, false, false,
         "mount again: not handed over (The drive wasn't given to Pelloran"},
        {"still mounted", true, true, false, false, true, "mount again: not handed over ("},
    };
    for (const auto& c : cases) {
        log.clear();
        load([&](nlohmann::json& json) { json["diskArbitration"]["disks"]["disk7"]["afterRelease"]["mounts"] = c.systemMounts; });
        // Comes after load, which installs a default script. With withoutAsking false the script
        // waits to be asked, and mountAgain does not ask, so that case ends with no hand-over.
        services.access = std::make_shared<ScriptedAccessoryAccess>(ScriptedAccessoryAccess::Script{4, c.withoutAsking, {}}, clock);
        // The clock runs on from case to case while each machine is new. Without a new start,
        // at(11) would do nothing after the first case, whose clock was already taken to 60 s.
        start = clock.uptime();
        at(11);
        if (c.unmountFirst) {
            ASSERT_TRUE(DriveKit::DiskArb::unmountWhole(*standIns.arbiter, clock, "disk7", 30).ok()) << c.name;
        }
        const auto before = drive("disk7");
        EXPECT_EQ(USBHealth::mountAgain(before, "Archive", services), c.handedOver) << c.name;
        // Leaves time for the volume to be mounted before the state is read afresh.
        at(60);
        const auto after = drive("disk7");
        ASSERT_FALSE(after.volumes.empty()) << c.name;
        EXPECT_EQ(after.volumes.front().mountPoint.has_value(), c.mountedAfter) << c.name;
        // Matches the beginning only, since a refusal goes on with its reason after the bracket.
        const bool found = std::any_of(log.begin(), log.end(), [&](const std::string& line) {
            return line.rfind(c.logged, 0) == 0;
        });
        EXPECT_TRUE(found) << c.name << ": no line beginning " << c.logged;
        EXPECT_TRUE(std::none_of(log.begin(), log.end(), [](const std::string& line) {
            return line.find("showing the guide") != std::string::npos;
        })) << c.name << ": nobody is asked";
    }
    services.available = false;
    // Drops the last case's lines, so that an empty log proves this call wrote nothing.
    log.clear();
    EXPECT_FALSE(USBHealth::mountAgain(drive("disk7"), "Archive", services));
    EXPECT_TRUE(log.empty()) << "a hand-over not offered here answers at once";
}
