// An ATA drive's health log, read on every road that reads ATA SMART live:
// a SATA disk in place and USB enclosures through the kernel's storage
// drivers on the Linux workstation of fixtures/sysfs, and a USB drive the
// system reads itself on a simulated Mac. Each lists the attributes its
// drive reported, and the Health data page offers them under their tab.
#include "DriveKit/text/LocalFormat.h"
#include "Pelloran/rules/healthdata/HealthDataTab.h"
#include "Pelloran/rules/model/DriveReadPass.h"
#include "Pelloran/rules/model/ReportSummaries.h"
#include "Platform/SimulatedMachine.h"
#include "Platform/devicetree/HostDeviceTree.h"
#include "Platform/filesystem/FileSystemSpace.h"
#include "Platform/smart/BlockStatistics.h"
#include "Platform/smart/HexPage.h"
#include "Platform/smart/SimulatedSMARTClients.h"

#include "TestSupport/TestSupport.h"
#include "TestSupport/WorkstationFixture.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>

using namespace Pelloran;

namespace {

std::vector<std::uint8_t> page(const std::string& name)
{
    auto bytes = Platform::HexPage::load(TestSupport::fixturePath("pages/ata/" + name));
    EXPECT_TRUE(bytes.ok()) << name;
    return bytes.ok() ? bytes.value() : std::vector<std::uint8_t>{};
}

// The attributes of a fixture drive, as its pages hold them.
std::vector<DriveKit::ATAAttribute> attributesOf(const std::string& kind)
{
    const auto data = page(kind + "-data.hex");
    const auto thresholds = page(kind + "-thresholds.hex");
    return DriveKit::ATAAttribute::parse(data, std::span<const std::uint8_t>(thresholds));
}

nlohmann::json ataAnswers(const std::string& kind)
{
    return {{"protocol", "ata"},
            {"identify", "file:../pages/ata/" + kind + "-identify.hex"},
            {"data", "file:../pages/ata/" + kind + "-data.hex"},
            {"thresholds", "file:../pages/ata/" + kind + "-thresholds.hex"}};
}

const DriveSummary* named(const std::vector<DriveSummary>& summaries, const std::string& bsdName)
{
    const auto found = std::find_if(summaries.begin(), summaries.end(),
                                    [&](const DriveSummary& summary) { return summary.bsdName == bsdName; });
    return found == summaries.end() ? nullptr : &*found;
}

// The Linux workstation as this computer's host backend reads it, its disks
// answering SMART as given.
std::vector<DriveSummary> linuxWorkstation(const nlohmann::json& smart)
{
    auto machine = Platform::SimulatedMachine::parse(
        nlohmann::json{{"format", "pelloran-machine"}, {"version", 1}, {"name", "workstation answers"}, {"smart", smart}}.dump(),
        TestSupport::fixturePath("machines/inline.json"));
    EXPECT_TRUE(machine.ok());
    const auto roots = TestSupport::workstationRoots("/home/alex");
    DriveReadPass::Services services;
    services.tree = std::make_shared<Platform::HostDeviceTree>(roots);
    services.smart = std::make_shared<Platform::SimulatedSMARTClients>(*machine.value());
    services.statistics = std::make_shared<Platform::HostBlockStatistics>((roots.sys / "block").string());
    services.fileSystems = std::make_shared<Platform::SimulatedFileSystemSpace>(*machine.value());
    services.deviceLocks = std::make_shared<DeviceLocks>();
    return DriveReadPass(std::move(services)).readDriveSummaries({}, true);
}

std::vector<DriveSummary> simulatedMac(const std::string& file)
{
    auto machine = Platform::SimulatedMachine::load(TestSupport::fixturePath("machines/" + file));
    EXPECT_TRUE(machine.ok());
    auto services = DriveReadPass::Services::forMachine(Platform::Machine::simulated(machine.value()));
    EXPECT_TRUE(services.ok());
    auto made = std::move(services).value();
    made.deviceLocks = std::make_shared<DeviceLocks>();
    return DriveReadPass(std::move(made)).readDriveSummaries({}, true);
}

} // namespace

TEST(ATAHealthLog, EveryLiveATARoadListsTheDrivesAttributes)
{
    const TestSupport::ScopedWording host(Support::Wording::host);
    const auto linux = linuxWorkstation({{"sda", ataAnswers("ssd")}, {"sdh", ataAnswers("hdd")}});
    const auto mac = simulatedMac("usb-scan.json");
    struct Case {
        const char* road;
        const DriveSummary* drive;
        std::string pages;
    };
    for (const auto& c : {Case{"Linux: a SATA disk in place", named(linux, "sda"), "ssd"},
                          Case{"Linux: a USB enclosure through the kernel's driver", named(linux, "sdh"), "hdd"},
                          Case{"Mac: a USB drive the system reads itself", named(mac, "disk7"), "hdd"}}) {
        SCOPED_TRACE(c.road);
        ASSERT_NE(c.drive, nullptr);
        ASSERT_NE(c.drive->tier, Tier::limited);
        const auto attributes = attributesOf(c.pages);
        ASSERT_FALSE(attributes.empty());
        EXPECT_EQ(c.drive->healthLog, ataLogRows(attributes, {}));
        // The raw values read as the hero reads the drive: the hours it has
        // been on, and its temperature ahead of any range the drive packs.
        const auto* hours = DriveSummary::Field::first("Attribute 9", c.drive->healthLog);
        ASSERT_NE(hours, nullptr);
        ASSERT_TRUE(c.drive->powerOnHours);
        EXPECT_EQ(hours->value, DriveKit::LocalFormat::count(*c.drive->powerOnHours));
        const auto* temperature = DriveSummary::Field::first("Attribute 194", c.drive->healthLog);
        ASSERT_NE(temperature, nullptr);
        ASSERT_TRUE(c.drive->temperatureC);
        EXPECT_EQ(temperature->value.rfind(DriveKit::LocalFormat::celsius(*c.drive->temperatureC), 0), 0u)
            << temperature->value;
        const auto tabs = HealthDataTabs::available(*c.drive, false);
        EXPECT_NE(std::find(tabs.begin(), tabs.end(), HealthDataTab::log), tabs.end());
        EXPECT_EQ(HealthDataTabs::logTitle(*c.drive), "SMART attributes");
    }
}
