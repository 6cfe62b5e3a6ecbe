// The host SMART clients of a process without the capabilities: every
// command goes through a helper session (the real one, over a socket pair,
// with stand-in drives), and the readers above read the same results and the
// same status codes as they would in-process.

#include "DriveKit/smart/SMARTStatus.h"
#include "DriveKit/smart/ata/ATASMARTLib.h"
#include "DriveKit/smart/nvme/NVMeReader.h"
#include "Platform/smart/HexPage.h"
#include "Platform/smart/HostSMARTClients.h"
#include "Platform/smart/SimulatedSMARTClients.h"
#include "Support/Logger.h"

#include "StandInDrives.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

using namespace DriveKit;
using namespace Platform::IOReturnCode;
using Platform::IOReturn;
using Platform::SMARTProtocol;

namespace {

// The SATA SSD and NVMe drive of the simulated machine smart-drives.json, as stand-ins behind a helper.
StandIn::Drive sataSSD()
{
    return StandIn::sataDrive("ssd", true);
}

StandIn::Drive nvmeSSD()
{
    StandIn::Drive drive;
    drive.protocol = SMARTProtocol::nvme;
    drive.pages = {{"nvmeLog", StandIn::fixturePage("nvme/healthy-log.hex")},
                   {"nvmeIdentify", StandIn::fixturePage("nvme/identify.hex")}};
    return drive;
}

// This computer's disks as sysfs shows them: a SATA disk on a libata port and an NVMe namespace.
class Computer {
public:
    Computer()
    {
        TestSupport::addSysBlockDisk(sys_.path(), "pci0000:00/0000:00:17.0/ata1/host0/target0:0:0/0:0:0:0/block", "sda", "8:0");
        TestSupport::addSysBlockDisk(sys_.path(), "pci0000:00/0000:00:1d.0/0000:3d:00.0/nvme/nvme0", "nvme0n1", "259:0");
    }

    Platform::HostSMARTClients clients(std::shared_ptr<const Platform::SMARTHelperLauncher> helper, bool holdsCapability = false,
                                       std::chrono::milliseconds keepHelperFor = std::chrono::seconds(30)) const
    {
        return Platform::HostSMARTClients({sys_.path() / "block", sys_.path() / "dev",
                                           [holdsCapability](SMARTProtocol) { return holdsCapability; }, std::move(helper),
                                           keepHelperFor});
    }

private:
    TestSupport::TemporaryFolder sys_;
};

} // namespace

TEST(HostSMARTClientsThroughHelper, ReadTheSameAsInProcess)
{
    const Computer computer;
    const auto launcher = std::make_shared<StandIn::Launcher>(std::map<std::string, StandIn::Drive>{{"sda", sataSSD()}, {"nvme0n1", nvmeSSD()}});
    const auto clients = computer.clients(launcher);
    const auto machine = Platform::SimulatedMachine::load(TestSupport::fixturePath("machines/smart-drives.json"));
    ASSERT_TRUE(machine.ok());
    const Platform::SimulatedSMARTClients simulated(*machine.value());

    const auto identity = ATASMARTLib::identify(clients, "sda");
    ASSERT_TRUE(identity.ok()) << identity.error().description();
    EXPECT_EQ(identity.value(), ATASMARTLib::identify(simulated, "disk2").value());
    EXPECT_EQ(ATASMARTLib::attributes(clients, "sda"), ATASMARTLib::attributes(simulated, "disk2"));
    EXPECT_EQ(ATASMARTLib::selfTestLog(clients, "sda"), ATASMARTLib::selfTestLog(simulated, "disk2"));
    EXPECT_EQ(ATASMARTLib::selfTestProgress(clients, "sda"), ATASMARTLib::selfTestProgress(simulated, "disk2"));
    EXPECT_EQ(smartStatusOfATADrive(clients, "sda"), SMARTStatus::verified);
    EXPECT_EQ(ATASMARTLib::powerMode(clients, "sda").value(), ATASMARTLib::PowerMode::active);
    EXPECT_TRUE(ATASMARTLib::startSelfTest(clients, SelfTest::Kind::extended, "sda"));

    const auto health = NVMeReader::read(clients, "nvme0n1");
    ASSERT_TRUE(health.ok()) << health.error().description();
    EXPECT_EQ(health.value(), NVMeReader::read(simulated, "disk0").value());

    // Every command of a drive's read went through one helper kept for that
    // drive; a disk sysfs does not list never reaches a helper.
    EXPECT_EQ(launcher->started(), 2);
    EXPECT_EQ(clients.keptHelpers(), 2u);
    EXPECT_EQ(NVMeReader::read(clients, "nvme1n1").error(), NVMeReader::Failure::noSMARTService());
    EXPECT_FALSE(ATASMARTLib::isCapable(clients, "sdb"));
    EXPECT_EQ(launcher->started(), 2);
}

TEST(HostSMARTClientsThroughHelper, HelpersAreKeptOnlyForAWhileAndOnlyWhenWell)
{
    const Computer computer;
    {
        // Kept for no time: each client its own helper, none left over.
        const auto launcher = std::make_shared<StandIn::Launcher>(std::map<std::string, StandIn::Drive>{{"sda", sataSSD()}});
        const auto clients = computer.clients(launcher, false, std::chrono::milliseconds(0));
        EXPECT_TRUE(ATASMARTLib::attributes(clients, "sda")); // two clients: data, thresholds
        EXPECT_FALSE(ATASMARTLib::selfTestLog(clients, "sda").empty());
        EXPECT_EQ(launcher->started(), 3);
        EXPECT_EQ(clients.keptHelpers(), 0u);
    }
    {
        // A helper whose disk could not be opened, or whose command broke the
        // connection, is not kept: the next client starts a new one.
        auto drive = sataSSD();
        drive.failures["open"] = notPrivileged;
        const auto launcher = std::make_shared<StandIn::Launcher>(std::map<std::string, StandIn::Drive>{{"sda", drive}});
        const auto clients = computer.clients(launcher);
        EXPECT_FALSE(ATASMARTLib::data(clients, "sda"));
        EXPECT_FALSE(ATASMARTLib::data(clients, "sda"));
        EXPECT_EQ(launcher->started(), 2);
        EXPECT_EQ(clients.keptHelpers(), 0u);
    }
    {
        // Two clients of one disk open at once have a helper each; one of them is kept.
        const auto launcher = std::make_shared<StandIn::Launcher>(std::map<std::string, StandIn::Drive>{{"sda", sataSSD()}});
        const auto clients = computer.clients(launcher);
        const auto node = clients.findNode("sda", SMARTProtocol::ata);
        ASSERT_TRUE(node);
        {
            auto first = node->openATA();
            auto second = node->openATA();
            ASSERT_TRUE(first.ok() && second.ok());
            std::array<std::uint8_t, 512> page{};
            EXPECT_EQ(first.value()->smartReadData(page), success);
            EXPECT_EQ(second.value()->smartReadData(page), success);
        }
        EXPECT_EQ(launcher->started(), 2);
        EXPECT_EQ(clients.keptHelpers(), 1u);
    }
}

TEST(HostSMARTClientsThroughHelper, StatusCodesComeBackUnchanged)
{
    struct Case {
        const char* what;
        const char* operation; // the stand-in drive's operation that fails
        IOReturn status;
        bool needsPermission;
    };
    const Case cases[] = {
        {"needs permission to open", "open", notPrivileged, true},
        {"the disk left", "open", noDevice, false},
        {"no SMART", "readData", unsupported, false},
        {"a time-out", "readData", timeout, false},
        {"a device error", "readData", deviceError, false},
    };
    const Computer computer;
    for (const auto& c : cases) {
        auto drive = sataSSD();
        drive.failures[c.operation] = c.status;
        const auto clients = computer.clients(std::make_shared<StandIn::Launcher>(std::map<std::string, StandIn::Drive>{{"sda", drive}}));
        const auto attributes = ATASMARTLib::readAttributes(clients, "sda");
        ASSERT_FALSE(attributes.ok()) << c.what;
        EXPECT_EQ(attributes.error(), ATASMARTLib::ReadFailure::failed(c.status)) << c.what;
        EXPECT_EQ(attributes.error().needsPermission(), c.needsPermission) << c.what;
        EXPECT_EQ(smartStatusOfATADrive(clients, "sda"), c.operation == std::string("open") ? SMARTStatus::notSupported
                                                                                        : SMARTStatus::verified)
            << c.what;
        if (c.operation == std::string("open")) {
            EXPECT_EQ(ATASMARTLib::identify(clients, "sda").error(), ATASMARTLib::IdentifyFailure::failed(c.status)) << c.what;
        }
    }

    const std::tuple<const char*, IOReturn, bool> nvmeCases[] = {
        {"open", notPrivileged, true}, {"open", noDevice, false}, {"nvmeLog", unsupported, false},
        {"nvmeIdentify", timeout, false}, {"nvmeLog", ioError, false},
    };
    for (const auto& [operation, status, needsPermission] : nvmeCases) {
        auto drive = nvmeSSD();
        drive.failures[operation] = status;
        const auto clients = computer.clients(std::make_shared<StandIn::Launcher>(std::map<std::string, StandIn::Drive>{{"nvme0n1", drive}}));
        const auto health = NVMeReader::read(clients, "nvme0n1");
        ASSERT_FALSE(health.ok()) << operation;
        EXPECT_EQ(health.error(), NVMeReader::Failure::ioError(status)) << operation;
        EXPECT_EQ(health.error().needsPermission(), needsPermission) << operation;
    }
}

// The power mode comes back from the helper as the drive gave it: a drive in
// standby is told from one that is awake, and one that cannot say, says so.
TEST(HostSMARTClientsThroughHelper, ThePowerModeAsTheDriveGaveIt)
{
    const Computer computer;
    auto asleep = sataSSD();
    asleep.powerMode = 0x00;
    auto idle = sataSSD();
    idle.powerMode = 0x81;
    auto refusing = sataSSD();
    refusing.failures["checkPowerMode"] = unsupported;
    const std::tuple<StandIn::Drive, std::optional<ATASMARTLib::PowerMode>, IOReturn> cases[] = {
        {asleep, ATASMARTLib::PowerMode::standby, success},
        {idle, ATASMARTLib::PowerMode::idle, success},
        {refusing, std::nullopt, unsupported},
    };
    for (const auto& [drive, mode, status] : cases) {
        const auto asked = drive.asked;
        const auto clients = computer.clients(std::make_shared<StandIn::Launcher>(std::map<std::string, StandIn::Drive>{{"sda", drive}}));
        const auto answer = ATASMARTLib::powerMode(clients, "sda");
        EXPECT_EQ(answer.ok() ? std::optional(answer.value()) : std::nullopt, mode);
        if (!answer.ok()) {
            EXPECT_EQ(answer.error(), status);
        }
        EXPECT_EQ(asked->operations, std::vector<std::string>{"checkPowerMode"}) << "nothing else is asked";
    }
}

TEST(HostSMARTClientsThroughHelper, ASelfTestNeedsTheCallersOwnReadAccess)
{
    const Computer computer;
    for (const bool callerMayRead : {true, false}) {
        auto drive = sataSSD();
        drive.callerMayRead = callerMayRead;
        const auto asked = drive.asked;
        const auto clients = computer.clients(std::make_shared<StandIn::Launcher>(std::map<std::string, StandIn::Drive>{{"sda", drive}}));
        EXPECT_EQ(ATASMARTLib::startSelfTest(clients, SelfTest::Kind::short_, "sda"), callerMayRead);
        EXPECT_EQ(asked->selfTests, callerMayRead ? std::vector<bool>{false} : std::vector<bool>{});
        // Reading is not the caller's own access: it works either way.
        EXPECT_TRUE(ATASMARTLib::readAttributes(clients, "sda").ok());
    }
}

TEST(HostSMARTClientsThroughHelper, TheHelperOnlyForAProcessWithoutTheCapability)
{
    const Computer computer;
    Support::ScopedMemoryLog log;
    const auto launcher = std::make_shared<StandIn::Launcher>(std::map<std::string, StandIn::Drive>{{"sda", sataSSD()}});
    // With the capability the process opens the node itself (which no test may: the node is refused).
    const auto capable = computer.clients(launcher, true);
    EXPECT_EQ(ATASMARTLib::readAttributes(capable, "sda").error(), ATASMARTLib::ReadFailure::failed(noDevice));
    EXPECT_EQ(launcher->started(), 0);

    // Without a helper the command is tried here and the missing helper is logged once.
    const auto alone = computer.clients(std::make_shared<StandIn::NoHelper>());
    EXPECT_FALSE(ATASMARTLib::readAttributes(alone, "sda").ok());
    EXPECT_FALSE(ATASMARTLib::readAttributes(alone, "sda").ok());
    std::size_t lines = 0;
    for (const auto& record : log.sink().records()) lines += record.message.find("no helper here") != std::string::npos;
    EXPECT_EQ(lines, 1u);
}
