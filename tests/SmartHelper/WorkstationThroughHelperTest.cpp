// The workstation of fixtures/sysfs as this computer would read it without
// the capabilities: its device tree from the sysfs fixture, every SMART
// command through a real helper session (on a socket pair, over stand-in
// drives) after the host's own disk check. Its USB SATA enclosures, one on
// uas and one on usb-storage, are read live through the kernel's storage
// drivers; the SMART hook reads the same drives by the same names.

#include "DriveKit/discovery/Discovery.h"
#include "DriveKit/smart/ata/ATASMARTLib.h"
#include "Pelloran/state/launch/LaunchHooks.h"
#include "Pelloran/rules/model/DriveReadPass.h"
#include "Platform/SimulatedMachine.h"
#include "Platform/devicetree/HostDeviceTree.h"
#include "Platform/filesystem/FileSystemSpace.h"
#include "Platform/smart/BlockStatistics.h"
#include "Platform/smart/HostSMARTClients.h"

#include "StandInDrives.h"
#include "TestSupport/TestSupport.h"
#include "TestSupport/WorkstationFixture.h"

#include <gtest/gtest.h>

using Platform::SMARTProtocol;

namespace {

Platform::HostDeviceTree::Roots workstation()
{
    return TestSupport::workstationRoots("/home/alex");
}

struct Workstation {
    std::shared_ptr<StandIn::Launcher> helper;
    std::shared_ptr<Platform::HostSMARTClients> clients;
    Pelloran::DriveReadPass::Services services;
};

// `drives`: the stand-in drives the helper serves, by disk name.
Workstation workstationWith(std::map<std::string, StandIn::Drive> drives)
{
    Workstation made;
    made.helper = std::make_shared<StandIn::Launcher>(std::move(drives));
    // No node is opened here: without the capability every command goes through the helper.
    made.clients = std::make_shared<Platform::HostSMARTClients>(Platform::HostSMARTClients::Options{
        workstation().sys / "block", workstation().sys / "no-dev", [](SMARTProtocol) { return false; }, made.helper,
        std::chrono::seconds(30)});
    auto machine = Platform::SimulatedMachine::parse(R"({"format": "pelloran-machine", "version": 1, "name": "spaces"})",
                                                     TestSupport::fixturePath("machines/inline.json"));
    EXPECT_TRUE(machine.ok());
    made.services.tree = std::make_shared<Platform::HostDeviceTree>(workstation());
    made.services.smart = made.clients;
    made.services.statistics = std::make_shared<Platform::HostBlockStatistics>((workstation().sys / "block").string());
    made.services.fileSystems = std::make_shared<Platform::SimulatedFileSystemSpace>(*machine.value());
    made.services.deviceLocks = std::make_shared<Pelloran::DeviceLocks>();
    return made;
}

const Pelloran::DriveSummary* named(const std::vector<Pelloran::DriveSummary>& summaries, const std::string& bsdName)
{
    for (const auto& summary : summaries) {
        if (summary.bsdName == bsdName) return &summary;
    }
    return nullptr;
}

} // namespace

TEST(WorkstationThroughHelper, USBEnclosuresAreReadLiveThroughTheKernel)
{
    const TestSupport::ScopedWording host(Support::Wording::host);
    auto sdg = StandIn::sataDrive("ssd");
    auto sdh = StandIn::sataDrive("hdd");
    const auto asked = sdg.asked;
    const auto made = workstationWith({{"sdg", sdg}, {"sdh", sdh}});
    const auto summaries = Pelloran::DriveReadPass(made.services).readDriveSummaries({}, true);

    for (const char* disk : {"sdg", "sdh"}) {
        SCOPED_TRACE(disk);
        const auto* usb = named(summaries, disk);
        ASSERT_TRUE(usb);
        EXPECT_EQ(usb->kind, Pelloran::DriveSummary::Kind::usb);
        EXPECT_TRUE(usb->liveUSBHealth);
        EXPECT_NE(usb->tier, Pelloran::Tier::limited);
        EXPECT_EQ(usb->readSource, "ATA SMART through the kernel's own USB storage driver, read live without unmounting anything.");
        const auto identity = DriveKit::ATASMARTLib::identify(*made.clients, disk);
        ASSERT_TRUE(identity.ok()) << identity.error().description();
        EXPECT_EQ(usb->id, identity.value().serial) << "the id comes from IDENTIFY";
        EXPECT_EQ(usb->model, identity.value().model);
    }
    // The verdict first; the power mode is not asked by a read someone asked for.
    ASSERT_FALSE(asked->operations.empty());
    EXPECT_EQ(asked->operations.front(), "returnStatus");

    // A USB disk the helper serves nothing for (the stick, the NVMe enclosure)
    // was still located and asked: it is limited, with its connection's reason.
    const auto* nvmeEnclosure = named(summaries, "sdc");
    ASSERT_TRUE(nvmeEnclosure);
    EXPECT_EQ(nvmeEnclosure->tier, Pelloran::Tier::limited);
    EXPECT_EQ(nvmeEnclosure->line.rfind("Its enclosure has an NVMe bridge", 0), 0u) << nvmeEnclosure->line;
}

// The SMART hook reads the same drives by the names the window lists them
// under, and the window names each with the model IDENTIFY gives.
TEST(WorkstationThroughHelper, TheSMARTHookReadsTheDrivesTheWindowShows)
{
    const auto made = workstationWith({{"sda", StandIn::sataDrive("ssd")}, {"sdg", StandIn::sataDrive("ssd")}, {"sdh", StandIn::sataDrive("hdd")}});
    const auto summaries = Pelloran::DriveReadPass(made.services).readDriveSummaries({}, true);
    const auto drives = DriveKit::Discovery::allDrives(made.services.tree->snapshot());
    for (const char* disk : {"sda", "sdg", "sdh"}) {
        SCOPED_TRACE(disk);
        const auto* shown = named(summaries, disk);
        ASSERT_TRUE(shown);
        const auto requests = Pelloran::LaunchHooks::requested({"pelloran", "--test-smart", disk});
        ASSERT_EQ(requests.size(), 1u);
        const auto outcome = Pelloran::LaunchHooks::runSmart(requests.front(), drives, *made.clients);
        EXPECT_EQ(outcome.exitStatus, 0);
        EXPECT_EQ(outcome.line.rfind(std::string("test-smart ") + disk + ": status Verified, attributes ", 0), 0u) << outcome.line;
        EXPECT_EQ(shown->model, DriveKit::ATASMARTLib::identify(*made.clients, disk).value().model);
    }
}
