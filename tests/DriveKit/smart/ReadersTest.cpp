// The readers end to end over the simulated machine smart-drives.json: the
// shim, the simulated SMART clients and the parsers together.

#include "DriveKit/smart/IOStats.h"
#include "DriveKit/smart/SMARTPermission.h"
#include "DriveKit/smart/SMARTStatus.h"
#include "DriveKit/smart/ata/ATASMARTLib.h"
#include "DriveKit/smart/nvme/NVMeReader.h"
#include "Platform/smart/SimulatedSMARTClients.h"
#include "Support/Clock.h"

#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

using namespace DriveKit;
using namespace Platform::IOReturnCode;

namespace {

// Loads the machine file once per test process and hands out the same read-only machine
// afterwards. Tests build their own clients from it, because the clients keep state such as
// started self-tests.
std::shared_ptr<const Platform::SimulatedMachine> machine()
{
    static const auto loaded = Platform::SimulatedMachine::load(TestSupport::fixturePath("machines/smart-drives.json"));
    EXPECT_TRUE(loaded.ok());
    return loaded.value();
}

} // namespace

TEST(NVMeReader, ReadsThroughTheSimulatedClients)
{
    const Platform::SimulatedSMARTClients clients(*machine());
    // The message after << is evaluated only when the assertion fails, so front() is not called on
    // an empty list.
    ASSERT_TRUE(clients.problems().empty()) << clients.problems().front();

    const auto health = NVMeReader::read(clients, "disk0");
    ASSERT_TRUE(health.ok()) << health.error().description();
    EXPECT_EQ(health->temperatureC, 35);
    EXPECT_EQ(health->model, "APPLE SSD AP1024Z");

    const auto worn = NVMeReader::read(clients, "disk4");
    ASSERT_TRUE(worn.ok());
    // The status is derived from the critical-warning byte alone, without another request to the
    // drive.
    EXPECT_EQ(smartStatusFromCriticalWarning(worn->criticalWarning), SMARTStatus::failing);

    // A disk whose read must fail, with the failure, its exact wording and whether permission
    // would help.
    struct Case {
        const char* disk;
        NVMeReader::Failure failure;
        const char* description;
        bool needsPermission;
    };
    // Only notPrivileged asks for permission; a timeout is also an I/O error but does not. A SATA
    // disk and a name that does not exist give the same answer, since neither offers an NVMe SMART
    // service.
    const Case cases[] = {
        // The log was read, the identify data timed out: no partial record.
        {"disk5", NVMeReader::Failure::ioError(timeout), "NVMe SMART read failed (IOReturn 0xE00002D6).", false},
        {"disk6", NVMeReader::Failure::ioError(notPrivileged), "NVMe SMART read failed (IOReturn 0xE00002C1).", true},
        {"disk2", NVMeReader::Failure::noSMARTService(), "This drive doesn't expose NVMe SMART.", false}, // a SATA disk
        {"disk99", NVMeReader::Failure::noSMARTService(), "This drive doesn't expose NVMe SMART.", false},
    };
    for (const auto& c : cases) {
        const auto result = NVMeReader::read(clients, c.disk);
        // Stops the test if the read succeeded, because the lines below need an error to look at.
        ASSERT_FALSE(result.ok()) << c.disk;
        EXPECT_EQ(result.error(), c.failure) << c.disk;
        EXPECT_EQ(result.error().description(), c.description);
        EXPECT_EQ(result.error().needsPermission(), c.needsPermission);
    }
    EXPECT_EQ(smartPermissionReason(), "Pelloran needs permission to read this drive's health data.");
    EXPECT_NE(smartPermissionAdvice().find("tools/start"), std::string::npos);
}

TEST(ATASMARTLib, ReadsThroughTheSimulatedClients)
{
    const Platform::SimulatedSMARTClients clients(*machine());

    EXPECT_TRUE(ATASMARTLib::isCapable(clients, "disk2"));
    const auto identity = ATASMARTLib::identify(clients, "disk2");
    ASSERT_TRUE(identity.ok());
    EXPECT_EQ(identity->model, "CT1000MX500SSD1");
    const auto attributes = ATASMARTLib::attributes(clients, "disk2");
    ASSERT_TRUE(attributes);
    // Empty slots of the table are not returned, so the count is that of the attributes in use.
    ASSERT_EQ(attributes->size(), 22u);
    // The threshold comes from a page of its own and is joined to the attribute; disk7 below shows
    // the value left when that page is missing.
    EXPECT_EQ((*attributes)[1].threshold, 10);
    const auto log = ATASMARTLib::selfTestLog(clients, "disk2");
    ASSERT_EQ(log.size(), 5u);
    // The newest entry comes first in the list.
    EXPECT_EQ(log[0].outcome, SelfTest::Outcome::readFailure);
    // No test is running, so the last result counts as 100 percent; 2 and 30 are the drive's
    // polling times for the short and the extended test.
    EXPECT_EQ(ATASMARTLib::selfTestProgress(clients, "disk2"), (SelfTest::Progress{SelfTest::Outcome::passed, 100, 2, 30}));
    EXPECT_EQ(smartStatusOfATADrive(clients, "disk2"), SMARTStatus::verified);

    // The hard drive: past a threshold, its log read refused.
    EXPECT_EQ(smartStatusOfATADrive(clients, "disk3"), SMARTStatus::failing);
    // A refused log read gives an empty list, the same as a log without entries. The progress
    // comes from the data page instead, so it is still available on this drive.
    EXPECT_TRUE(ATASMARTLib::selfTestLog(clients, "disk3").empty());
    // Drives report the part remaining in tenths, so 30 percent remaining becomes 70 percent done.
    EXPECT_EQ(ATASMARTLib::selfTestProgress(clients, "disk3")->percentDone, 70);

    // disk7: thresholds time out, IDENTIFY reports 256 bytes, status and self-test fail.
    const auto withoutThresholds = ATASMARTLib::attributes(clients, "disk7");
    ASSERT_TRUE(withoutThresholds);
    ASSERT_EQ(withoutThresholds->size(), 22u);
    // Threshold 0 stands in for the missing page, so the attributes keep their values and raw
    // counters.
    for (const auto& attribute : *withoutThresholds) EXPECT_EQ(attribute.threshold, 0);
    const auto lying = ATASMARTLib::identify(clients, "disk7");
    ASSERT_FALSE(lying.ok());
    // The failure carries the size the drive reported, which is below the 512 bytes of an IDENTIFY
    // page.
    EXPECT_EQ(lying.error(), ATASMARTLib::IdentifyFailure::unusable(256));
    EXPECT_EQ(lying.error().description(), "unusable IDENTIFY data (256 bytes)");
    // A status command that fails is not read as good or bad health; this call has no room for the
    // reason and answers notSupported.
    EXPECT_EQ(smartStatusOfATADrive(clients, "disk7"), SMARTStatus::notSupported);
    EXPECT_FALSE(ATASMARTLib::startSelfTest(clients, SelfTest::Kind::short_, "disk7"));

    // disk8: no permission to open the client.
    const auto denied = ATASMARTLib::identify(clients, "disk8");
    ASSERT_FALSE(denied.ok());
    // The IOReturn code is kept in the failure, so the caller can tell a lack of permission from
    // unusable data.
    EXPECT_TRUE(denied.error().needsPermission());
    EXPECT_EQ(denied.error().description(), "GetATAIdentifyData returned 0xe00002c1");
    // This call returns only an optional, so the reason is lost here; readAttributes further down
    // keeps it.
    EXPECT_FALSE(ATASMARTLib::attributes(clients, "disk8"));
    EXPECT_EQ(smartStatusOfATADrive(clients, "disk8"), SMARTStatus::notSupported);

    // Why the attributes could not be read: a SATA drive that needs permission
    // says so, as an NVMe drive does, instead of reading as one without SMART.
    const auto withFailure = [](Platform::IOReturn status) {
        // Builds a drive that has a data page but fails the read of it with the given code. The
        // page is there so that the failure comes from the code and not from missing data.
        Platform::SimulatedSMARTClients::Drive drive;
        drive.data = std::vector<std::uint8_t>(512, 0);
        drive.failures["readData"] = status;
        return drive;
    };
    const Platform::SimulatedSMARTClients failing(std::map<std::string, Platform::SimulatedSMARTClients::Drive>{
        {"disk10", withFailure(unsupported)}, {"disk11", withFailure(timeout)}, {"disk12", withFailure(notPrivileged)}});
    // The clients are part of the row because the table mixes drives of the machine file with the
    // failing ones made above. The last two fields matter only when a failure is expected.
    struct ReadCase {
        const Platform::SMARTClients* clients;
        const char* disk;
        std::optional<ATASMARTLib::ReadFailure> failure;
        bool needsPermission;
        const char* description;
    };
    // Two kinds of failure are kept apart: failed holds the code of a request that was sent, while
    // notCapable means there was no ATA SMART node to ask.
    const ReadCase reads[] = {
        {&clients, "disk2", std::nullopt, false, ""},
        {&clients, "disk7", std::nullopt, false, ""}, // its thresholds time out: the attributes are still read
        {&clients, "disk8", ATASMARTLib::ReadFailure::failed(notPrivileged), true, "SMART READ DATA returned 0xe00002c1"},
        {&failing, "disk12", ATASMARTLib::ReadFailure::failed(notPrivileged), true, "SMART READ DATA returned 0xe00002c1"},
        {&failing, "disk10", ATASMARTLib::ReadFailure::failed(unsupported), false, "SMART READ DATA returned 0xe00002c7"},
        {&failing, "disk11", ATASMARTLib::ReadFailure::failed(timeout), false, "SMART READ DATA returned 0xe00002d6"},
        {&clients, "disk0", ATASMARTLib::ReadFailure::notCapable(), false, "no SMART Capable node"},
        {&clients, "disk99", ATASMARTLib::ReadFailure::notCapable(), false, "no SMART Capable node"},
    };
    for (const auto& c : reads) {
        const auto read = ATASMARTLib::readAttributes(*c.clients, c.disk);
        EXPECT_EQ(read.ok(), !c.failure) << c.disk;
        // attributes() must succeed for the same disks as readAttributes(); it differs only in
        // dropping the reason.
        EXPECT_EQ(ATASMARTLib::attributes(*c.clients, c.disk).has_value(), !c.failure) << c.disk;
        // Goes on only when there is both an actual and an expected failure, since the lines below
        // read the two. A mismatch has already been recorded above.
        if (read.ok() || !c.failure) continue;
        EXPECT_EQ(read.error(), *c.failure) << c.disk;
        EXPECT_EQ(read.error().needsPermission(), c.needsPermission) << c.disk;
        EXPECT_EQ(read.error().description(), c.description) << c.disk;
        // Reading the raw page fails for the same reason, so the attribute reader passes that
        // failure on unchanged.
        EXPECT_EQ(ATASMARTLib::readData(*c.clients, c.disk).error(), *c.failure) << c.disk;
    }

    // A name that is no disk, and an NVMe disk, have no ATA SMART node.
    for (const char* disk : {"disk99", "disk0"}) {
        // Without a node, each call falls back to its own empty answer: false, nothing, an empty
        // list or notSupported. Only identify() also says why.
        EXPECT_FALSE(ATASMARTLib::isCapable(clients, disk));
        EXPECT_FALSE(ATASMARTLib::data(clients, disk));
        EXPECT_FALSE(ATASMARTLib::attributes(clients, disk));
        EXPECT_EQ(ATASMARTLib::identify(clients, disk).error(), ATASMARTLib::IdentifyFailure::notCapable());
        EXPECT_EQ(ATASMARTLib::identify(clients, disk).error().description(), "no SMART Capable node");
        EXPECT_TRUE(ATASMARTLib::selfTestLog(clients, disk).empty());
        EXPECT_FALSE(ATASMARTLib::startSelfTest(clients, SelfTest::Kind::extended, disk));
        EXPECT_EQ(smartStatusOfATADrive(clients, disk), SMARTStatus::notSupported);
    }
}

TEST(ATASMARTLib, SelfTestRunsOnTheSimulatedDrive)
{
    // Uses clients of its own, since starting a test changes what later reads return.
    const Platform::SimulatedSMARTClients clients(*machine());
    EXPECT_TRUE(ATASMARTLib::startSelfTest(clients, SelfTest::Kind::extended, "disk2"));
    // The flag in the record is true for an extended test.
    EXPECT_EQ(clients.startedSelfTests(), (std::vector<Platform::SimulatedSMARTClients::StartedSelfTest>{{"disk2", true}}));
    std::vector<int> done;
    // Time does not pass by itself here: each progress read moves the simulated test on by 10
    // percent. Nine reads give 10 to 90, and the tenth finds it finished, noted as -1.
    for (int read = 0; read < 10; ++read) {
        const auto progress = ATASMARTLib::selfTestProgress(clients, "disk2");
        ASSERT_TRUE(progress);
        done.push_back(progress->outcome == SelfTest::Outcome::inProgress ? progress->percentDone : -1);
    }
    EXPECT_EQ(done, (std::vector<int>{10, 20, 30, 40, 50, 60, 70, 80, 90, -1})); // then passed
    // Reading again after the end must not restart the test or change its result.
    EXPECT_EQ(ATASMARTLib::selfTestProgress(clients, "disk2")->outcome, SelfTest::Outcome::passed);
}

TEST(ATASMARTLib, IdentifySizes)
{
    std::vector<std::uint8_t> good;
    {
        const Platform::SimulatedSMARTClients clients(*machine());
        // The vector gets its 512 bytes before the copy, which writes in place and does not grow
        // it, so the page copied must not be longer than that.
        good.assign(512, 0);
        const auto data = ATASMARTLib::data(clients, "disk2"); // any non-blank page will do as IDENTIFY data
        std::copy(data->begin(), data->end(), good.begin());
    }
    // reported is the size the driver claims and page is what it delivers; the two are varied
    // separately.
    struct Case {
        std::uint32_t reported;
        std::vector<std::uint8_t> page;
        std::optional<ATASMARTLib::IdentifyFailure> failure;
    };
    // A claimed size of 0 is accepted if the page has content, while 1 to 511 is refused even
    // though the page is good. A page of only 00h or only FFh is refused even at a claimed 512,
    // and the failure still names the claimed size.
    const Case cases[] = {
        {0, good, std::nullopt},                                  // 0 bytes but valid data: success
        {512, good, std::nullopt},
        {4096, good, std::nullopt},
        {1, good, ATASMARTLib::IdentifyFailure::unusable(1)},
        {511, good, ATASMARTLib::IdentifyFailure::unusable(511)},
        {0, std::vector<std::uint8_t>(512, 0), ATASMARTLib::IdentifyFailure::unusable(0)},
        {512, std::vector<std::uint8_t>(512, 0xFF), ATASMARTLib::IdentifyFailure::unusable(512)},
    };
    for (const auto& c : cases) {
        Platform::SimulatedSMARTClients::Drive drive;
        drive.identify = c.page;
        drive.identifySize = c.reported;
        // Each case gets a machine with this one drive, so nothing carries over from the case
        // before.
        const Platform::SimulatedSMARTClients clients({{"disk1", drive}});
        const auto result = ATASMARTLib::identify(clients, "disk1");
        EXPECT_EQ(result.ok(), !c.failure) << c.reported;
        // Both sides must hold a failure before they are compared; a mismatch is already reported
        // by the line above.
        if (c.failure && !result.ok()) {
            EXPECT_EQ(result.error(), *c.failure);
        }
    }
    // The code is written in lower-case hex here, unlike the upper-case digits of the NVMe
    // message.
    EXPECT_EQ(ATASMARTLib::IdentifyFailure::failed(unsupported).description(), "GetATAIdentifyData returned 0xe00002c7");
}

TEST(IOStats, ReadsTheSimulatedCounters)
{
    const Platform::SimulatedBlockStatistics statistics(*machine());
    // This clock moves only when told to, so the sample times can be compared exactly.
    Support::ManualClock clock;
    const auto first = IOStats::read(statistics, clock, "disk3");
    ASSERT_TRUE(first);
    EXPECT_EQ(first->bytesRead, 1'000'000u);
    EXPECT_EQ(first->readErrors, 3u);
    EXPECT_EQ(first->readRetries, 7u);
    EXPECT_EQ(first->writeRetries, 0u); // a key left out counts 0
    EXPECT_EQ(first->sampledAt, clock.now());
    EXPECT_EQ(first->sampledUptime, clock.uptime());
    // Puts two seconds between the samples, because a rate needs an interval to divide by.
    clock.advance(std::chrono::seconds(2));
    const auto second = IOStats::read(statistics, clock, "disk3");
    // The simulated counters have not moved in between, so both rates are exactly 0.
    EXPECT_EQ(second->rates(*first), (IOStats::Rates{0, 0}));
    // A disk without statistics gives nothing rather than a sample full of zeros.
    EXPECT_FALSE(IOStats::read(statistics, clock, "disk9"));
}

TEST(SMARTClients, ForASimulatedMachine)
{
    // Goes through the forMachine factories instead of building the simulated classes directly, so
    // this checks that a simulated machine leads to clients and counters that answer from its own
    // data.
    const auto machineChoice = Platform::Machine::simulated(machine());
    const auto clients = Platform::SMARTClients::forMachine(machineChoice);
    EXPECT_TRUE(NVMeReader::read(*clients, "disk0").ok());
    const auto statistics = Platform::BlockStatistics::forMachine(machineChoice);
    EXPECT_EQ(statistics->counters("disk0")->bytesWritten, 40961234944u);
}

// CHECK POWER MODE, asked without waking the drive: its count register read
// as a mode, and why there is no answer.
TEST(ATASMARTLib, PowerMode)
{
    using Mode = ATASMARTLib::PowerMode;
    // The table sits on the edges of the ranges: 80h and 83h are idle but 84h is not, and 01h is
    // standby but 02h is not. Values without a meaning here become other, so they are not mistaken
    // for a sleeping or a running drive.
    const std::pair<int, Mode> registers[] = {
        {0x00, Mode::standby}, {0x01, Mode::standby}, {0x40, Mode::standby}, // a hybrid drive's spindle stopped
        {0x41, Mode::active},  {0xFF, Mode::active},  {0x80, Mode::idle},    {0x83, Mode::idle},
        {0x02, Mode::other},   {0x84, Mode::other},   {0xFE, Mode::other},
    };
    // The register is held as an int so that a failure prints a number, and is narrowed only for
    // the call.
    for (const auto& [value, mode] : registers) EXPECT_EQ(ATASMARTLib::powerModeOf(static_cast<std::uint8_t>(value)), mode) << value;

    // Four kinds of drive follow: one left at its defaults, which reports active, one in standby,
    // one that refuses the command, and one that speaks NVMe.
    Platform::SimulatedSMARTClients::Drive asleep;
    asleep.powerMode = 0x00;
    Platform::SimulatedSMARTClients::Drive refusing;
    refusing.failures["checkPowerMode"] = unsupported;
    Platform::SimulatedSMARTClients::Drive nvme;
    nvme.protocol = Platform::SMARTProtocol::nvme;
    const Platform::SimulatedSMARTClients clients(std::map<std::string, Platform::SimulatedSMARTClients::Drive>{
        {"disk2", Platform::SimulatedSMARTClients::Drive{}}, {"disk3", asleep}, {"disk4", refusing}, {"disk5", nvme}});
    EXPECT_EQ(ATASMARTLib::powerMode(clients, "disk2").value(), Mode::active);
    EXPECT_EQ(ATASMARTLib::powerMode(clients, "disk3").value(), Mode::standby);
    // The drive's own code is passed on, so a refused command stays distinct from noDevice, which
    // means there was no node to ask.
    EXPECT_EQ(ATASMARTLib::powerMode(clients, "disk4").error(), unsupported);
    EXPECT_EQ(ATASMARTLib::powerMode(clients, "disk5").error(), noDevice) << "an NVMe drive has no ATA SMART node";
    EXPECT_EQ(ATASMARTLib::powerMode(clients, "disk9").error(), noDevice);

    // The machine file names the mode; anything else is refused with the reason.
    const auto parsed = Platform::SimulatedMachine::parse(
        R"({"format": "pelloran-machine", "version": 1, "name": "modes",
            "smart": {"disk2": {"protocol": "ata", "powerMode": "standby"}, "disk3": {"protocol": "ata", "powerMode": "idle"},
                      "disk4": {"protocol": "ata", "powerMode": "asleep"}}})",
        TestSupport::fixturePath("machines/inline.json"));
    ASSERT_TRUE(parsed.ok());
    // A bad entry does not stop construction. It is collected in problems(), and the other two
    // drives of the same file still answer with their modes.
    const Platform::SimulatedSMARTClients written(*parsed.value());
    EXPECT_EQ(ATASMARTLib::powerMode(written, "disk2").value(), Mode::standby);
    EXPECT_EQ(ATASMARTLib::powerMode(written, "disk3").value(), Mode::idle);
    // Exactly one problem: the two valid modes must not be reported along with the bad one.
    ASSERT_EQ(written.problems().size(), 1u);
    EXPECT_NE(written.problems()[0].find("\"asleep\" is not standby, idle or active"), std::string::npos);
}

// The drive's own verdict, keeping why none came: a drive that does not
// answer in time is told from one without the command.
TEST(SMARTStatus, AskedOfTheDriveWithTheReasonWhenNoneCame)
{
    // Three drives: one that answers that a threshold is exceeded, one that times out, and one
    // that does not support the command.
    Platform::SimulatedSMARTClients::Drive failing;
    failing.thresholdExceeded = true;
    Platform::SimulatedSMARTClients::Drive silent;
    silent.failures["returnStatus"] = timeout;
    Platform::SimulatedSMARTClients::Drive without;
    without.failures["returnStatus"] = unsupported;
    const Platform::SimulatedSMARTClients clients(std::map<std::string, Platform::SimulatedSMARTClients::Drive>{
        {"disk2", failing}, {"disk3", silent}, {"disk4", without}});
    // An exceeded threshold is a successful answer with the value failing; the error side is used
    // only when no answer came.
    EXPECT_EQ(askATASMARTStatus(clients, "disk2").value(), SMARTStatus::failing);
    EXPECT_EQ(askATASMARTStatus(clients, "disk3").error(), timeout);
    EXPECT_EQ(askATASMARTStatus(clients, "disk4").error(), unsupported);
    EXPECT_EQ(askATASMARTStatus(clients, "disk9").error(), noDevice);
    // The simpler call folds the three reasons into notSupported, so a caller that has to tell
    // them apart must use askATASMARTStatus.
    for (const char* disk : {"disk3", "disk4", "disk9"}) EXPECT_EQ(smartStatusOfATADrive(clients, disk), SMARTStatus::notSupported);
}

// The simulated drives of the self-test machine play their scripts: the
// readings on the way, the status left behind, and the entry each logs.
TEST(ATASMARTLib, ScriptedSelfTestsOnTheSimulatedDrives)
{
    // Loaded here rather than through machine(), which serves a different file.
    const auto loaded = Platform::SimulatedMachine::load(TestSupport::fixturePath("machines/selftests.json"));
    ASSERT_TRUE(loaded.ok());
    // One scripted drive: what successive progress reads must show and what must remain
    // afterwards. An empty logged means that the drive stops answering before the test ends.
    struct Case {
        std::string disk;
        std::vector<int> readings; // percent while running; -1 a final status; -2 no answer
        SelfTest::Outcome outcome; // the status left on the page (passed when the drive stopped answering)
        std::optional<SelfTest::Entry> logged;
    };
    using Outcome = SelfTest::Outcome;
    // disk4 still shows its old final status on the first read after the start, so one reading
    // that is not in progress does not prove that the new test is over. disk5 fails after 50
    // percent and logs the failing address, disk6 is aborted after 20, and disk7 goes silent after
    // 30.
    const std::vector<Case> cases{
        {"disk4", {-1, 10, 20, 30, 40, 50, 60, 70, 80, 90, -1}, Outcome::passed, SelfTest::Entry{2, Outcome::passed, 1311, std::nullopt}},
        {"disk5", {10, 20, 30, 40, 50, -1}, Outcome::readFailure, SelfTest::Entry{2, Outcome::readFailure, 1311, 976'762'584}},
        {"disk6", {10, 20, -1}, Outcome::abortedByHost, SelfTest::Entry{2, Outcome::abortedByHost, 1200, std::nullopt}},
        {"disk7", {10, 20, 30, -2}, Outcome::passed, std::nullopt},
    };
    for (const Case& c : cases) {
        // New clients for each case, so a script starts from its beginning and no earlier test
        // shows in the log.
        const Platform::SimulatedSMARTClients clients(*loaded.value());
        ASSERT_TRUE(clients.problems().empty()) << clients.problems().front();
        // The mark has to be taken before the start, as it is compared with the one after the test
        // to show that an entry was added.
        const auto markBefore = ATASMARTLib::selfTestLogMark(clients, c.disk);
        ASSERT_TRUE(ATASMARTLib::startSelfTest(clients, SelfTest::Kind::extended, c.disk)) << c.disk;
        std::vector<int> readings;
        // Reads exactly as often as readings are expected, since each read moves the script one
        // step on.
        for (std::size_t read = 0; read < c.readings.size(); ++read) {
            const auto progress = ATASMARTLib::selfTestProgress(clients, c.disk);
            // A missing answer is checked first, because progress may be read only when it is
            // there: -2 for none, the percentage while running, -1 for any final status.
            readings.push_back(!progress ? -2 : progress->outcome == Outcome::inProgress ? progress->percentDone : -1);
        }
        EXPECT_EQ(readings, c.readings) << c.disk;
        // The silent drive must fail its other requests too, and there is no log to compare, so
        // the case ends here.
        if (!c.logged) {
            EXPECT_FALSE(ATASMARTLib::selfTestProgress(clients, c.disk)) << "it answers no more";
            EXPECT_FALSE(ATASMARTLib::selfTestLogMark(clients, c.disk));
            EXPECT_FALSE(ATASMARTLib::startSelfTest(clients, SelfTest::Kind::short_, c.disk));
            continue;
        }
        EXPECT_EQ(ATASMARTLib::selfTestProgress(clients, c.disk)->outcome, c.outcome) << "the status stays, " << c.disk;
        const auto log = ATASMARTLib::selfTestLog(clients, c.disk);
        ASSERT_EQ(log.size(), 5u) << c.disk; // the newest replaced the oldest in the ring of descriptors
        EXPECT_EQ(log.front(), *c.logged) << c.disk;
        // The newest entry sits one descriptor further on. The plain + 1 holds as long as the
        // index does not pass from the last descriptor back to the first.
        EXPECT_EQ(ATASMARTLib::selfTestLogMark(clients, c.disk)->index, markBefore->index + 1) << c.disk;
    }
}
