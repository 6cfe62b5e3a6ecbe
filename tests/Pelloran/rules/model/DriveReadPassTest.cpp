#include "Pelloran/rules/model/DriveReadPass.h"

#include "DriveKit/discovery/Discovery.h"
#include "DriveKit/health/HealthRules.h"
#include "DriveKit/smart/ata/ATASMARTLib.h"
#include "Pelloran/rules/model/LimitedSummary.h"
#include "Platform/SimulatedMachine.h"
#include "Platform/devicetree/DeviceTree.h"
#include "Platform/devicetree/HostDeviceTree.h"
#include "Platform/devicetree/SimulatedDeviceTree.h"
#include "Platform/filesystem/FileSystemSpace.h"
#include "Platform/smart/BlockStatistics.h"
#include "Platform/smart/HexPage.h"
#include "Platform/smart/SimulatedSMARTClients.h"

#include "TestSupport/TestSupport.h"
#include "TestSupport/WorkstationFixture.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <future>
#include <map>
#include <mutex>
#include <set>
#include <thread>

using namespace Pelloran;
using DriveKit::Transport;

namespace {

std::shared_ptr<const Platform::SimulatedMachine> machineFile(const std::string& name)
{
    auto machine = Platform::SimulatedMachine::load(TestSupport::fixturePath("machines/" + name));
    EXPECT_TRUE(machine.ok()) << (machine.ok() ? "" : machine.error().description);
    return machine.ok() ? machine.value() : nullptr;
}

// A machine written here, reading its pages from fixtures/pages as the fixture machines do.
std::shared_ptr<const Platform::SimulatedMachine> machineText(const nlohmann::json& document)
{
    auto machine = Platform::SimulatedMachine::parse(document.dump(), TestSupport::fixturePath("machines/inline.json"));
    EXPECT_TRUE(machine.ok()) << (machine.ok() ? "" : machine.error().description);
    return machine.ok() ? machine.value() : nullptr;
}

// The machine's stand-ins, with device locks of the test's own.
DriveReadPass::Services services(const std::shared_ptr<const Platform::SimulatedMachine>& machine)
{
    auto made = DriveReadPass::Services::forMachine(Platform::Machine::simulated(machine));
    EXPECT_TRUE(made.ok()) << (made.ok() ? "" : made.error());
    auto result = std::move(made).value();
    result.deviceLocks = std::make_shared<DeviceLocks>();
    return result;
}

std::vector<DriveSummary> readMachine(const std::string& name, bool readLiveATA = true, const USBReports& reports = {})
{
    return DriveReadPass(services(machineFile(name))).readDriveSummaries(reports, readLiveATA);
}

const DriveSummary& summaryNamed(const std::vector<DriveSummary>& summaries, const std::string& bsdName)
{
    static const DriveSummary none;
    for (const auto& summary : summaries) {
        if (summary.bsdName == bsdName) return summary;
    }
    ADD_FAILURE() << bsdName << " is not listed";
    return none;
}

std::vector<std::string> bsdNames(const std::vector<DriveSummary>& summaries)
{
    std::vector<std::string> names;
    for (const auto& summary : summaries) names.push_back(summary.bsdName);
    return names;
}

// The value of the drive's S.M.A.R.T. status row, "<none>" without one.
std::string smartRow(const DriveSummary& summary)
{
    std::string value = "<none>";
    int rows = 0;
    for (const auto& row : summary.insight.general) {
        if (row.key == "S.M.A.R.T. status") {
            value = row.value;
            ++rows;
        }
    }
    EXPECT_LE(rows, 1) << summary.bsdName;
    return value;
}

// What one drive's list entry shows.
struct Shown {
    std::string bsdName;
    std::string name;
    DriveSummary::Kind kind;
    Tier tier;
    std::string title;
    std::string line;
    std::string smartRow;
};

void expectShown(const std::vector<DriveSummary>& summaries, const std::vector<Shown>& expected)
{
    std::vector<std::string> wanted;
    for (const auto& want : expected) wanted.push_back(want.bsdName);
    ASSERT_EQ(bsdNames(summaries), wanted) << [&] {
        std::string listed;
        for (const auto& got : summaries) {
            listed += got.bsdName + " \"" + got.name + "\" " + std::string(rawValue(got.tier)) + " \"" + got.title +
                      "\" \"" + got.line + "\" " + smartRow(got) + "\n";
        }
        return listed;
    }();
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const auto& got = summaries[i];
        const auto& want = expected[i];
        SCOPED_TRACE(want.bsdName);
        EXPECT_EQ(got.bsdName, want.bsdName);
        EXPECT_EQ(got.name, want.name);
        EXPECT_EQ(got.kind, want.kind);
        EXPECT_EQ(got.tier, want.tier);
        EXPECT_EQ(got.title, want.title);
        EXPECT_EQ(got.line, want.line);
        EXPECT_EQ(smartRow(got), want.smartRow);
    }
}

} // namespace

namespace {

Platform::HostDeviceTree::Roots workstationRoots()
{
    return TestSupport::workstationRoots("/home/alex");
}

// The Linux workstation of fixtures/sysfs: its device tree as the host reads
// it, with SMART answers, block counters and free space given here.
DriveReadPass::Services hostWorkstation(const nlohmann::json& smart)
{
    const auto machine = machineText({{"format", "pelloran-machine"},
                                      {"version", 1},
                                      {"name", "workstation answers"},
                                      {"smart", smart},
                                      {"fileSystems",
                                       {{"/", {{"available", 300000000000}, {"total", 900000000000}}},
                                        {"/mnt/scratch", {{"available", 100000000000}, {"total", 1000000000000}}},
                                        {"/media/alex/Photos", {{"available", 50000000000}, {"total", 500000000000}}}}}});
    DriveReadPass::Services services;
    services.tree = std::make_shared<Platform::HostDeviceTree>(workstationRoots());
    services.smart = std::make_shared<Platform::SimulatedSMARTClients>(*machine);
    services.statistics = std::make_shared<Platform::HostBlockStatistics>((workstationRoots().sys / "block").string());
    services.fileSystems = std::make_shared<Platform::SimulatedFileSystemSpace>(*machine);
    services.deviceLocks = std::make_shared<DeviceLocks>();
    return services;
}

} // namespace


using Kind = DriveSummary::Kind;

namespace {

const std::string permission = "Pelloran needs permission to read this drive's health data. Run Pelloran's set-up "
                               "(tools/start) once: it installs the helper that reads drive health, asking for your "
                               "password.";
const std::string tracksErrors = " Pelloran still tracks its read and write errors.";
const std::string nvmeBridge = "Its enclosure has an NVMe bridge, and Pelloran reads health over USB from SATA drives only.";
const std::string checkHealth = "Check health reads it over USB: Pelloran borrows the drive for a few seconds.";
const std::string failingItself = "The drive itself reports that it is failing. Copy what matters on it to another drive now.";
const std::string internalHealthy =
    "It has used 3% of its rated life. 14\u201320+ years left at your current usage. Nothing to do.";

} // namespace

// Every road of the pass on one Mac: NVMe read, a read that times out, one
// this process may not make, USB drives read live, a USB drive whose own
// status says it is failing, a USB NVMe enclosure, an SD card, a SATA disk
// with ATA SMART in place, and a SAS disk without health data (left out).
TEST(DriveReadPass, WholePassOverAMacWithEveryKindOfDrive)
{
    const auto summaries = readMachine("read-pass.json");
    expectShown(summaries,
                {
                    {"disk0", "Macintosh HD", Kind::internalSSD, Tier::healthy, "Your SSD is healthy.", internalHealthy, "Verified"},
                    {"disk9", "CAMERA", Kind::sdCard, Tier::limited, "SD cards don't report health data.",
                     "Pelloran tracks its read and write errors, its speed and its free space.", "Not supported"},
                    {"disk12", "Crucial MX500", Kind::usb, Tier::limited, "Limited health info for this drive.",
                     permission + tracksErrors, "Not supported"},
                    {"disk10", "Example HDD", Kind::other, Tier::failing, "This drive needs attention.",
                     "1 sector can't be read (offline uncorrectable).", "Verified"},
                    {"disk7", "Old Photos", Kind::usb, Tier::failing, "This drive needs attention.", failingItself, "Failing"},
                    {"disk6", "Samsung SSD 870 EVO", Kind::usb, Tier::failing, "This drive needs attention.",
                     "The drive's last self-test failed on a read error. First bad sector: 11,259,375.", "Verified"},
                    {"disk3", "Samsung SSD 990 PRO", Kind::other, Tier::limited, "Limited health info for this drive.",
                     "The drive didn't answer when Pelloran asked for its health data." + tracksErrors, "Not supported"},
                    {"disk8", "Scratch", Kind::usb, Tier::limited, "Limited health info for this drive.",
                     nvmeBridge + tracksErrors, "Not supported"},
                    {"disk5", "WD_BLACK SN850X", Kind::other, Tier::limited, "Limited health info for this drive.",
                     permission + tracksErrors, "Not supported"},
                });

    // Read live through the system's own USB driver, with the self-test log and the volumes.
    const auto& live = summaryNamed(summaries, "disk6");
    EXPECT_TRUE(live.liveUSBHealth);
    EXPECT_FALSE(live.selfTests.empty());
    EXPECT_EQ(live.readSource, "ATA SMART through macOS's own USB storage driver, read live without unmounting anything.");
    EXPECT_EQ(live.mountPoint, "/Volumes/Work");
    ASSERT_EQ(live.volumes.size(), 2u);
    EXPECT_TRUE(live.volumes[0].isTimeMachine);
    EXPECT_EQ(live.space, (FreeSpace{250000000000, 500000000000}));
    EXPECT_EQ(live.usbKey, "34603008-1000204886016");
    EXPECT_EQ(live.usbSignature, "174C:1153:1000204886016");
    EXPECT_EQ(live.usbNVMeBridge, false);
    EXPECT_EQ(live.insight.general.back().key, "S.M.A.R.T. status") << "the status row ends the general rows";

    // The drive says it is failing while its thresholds cannot be read: never better than failing.
    const auto& failing = summaryNamed(summaries, "disk7");
    EXPECT_EQ(failing.smartStatus, DriveKit::SMARTStatus::failing);
    ASSERT_FALSE(failing.findings.empty());
    EXPECT_EQ(failing.findings.back(), failingItself);

    // A SATA disk read in place is no USB drive and keeps the other drives' group.
    const auto& sata = summaryNamed(summaries, "disk10");
    EXPECT_FALSE(sata.liveUSBHealth);
    EXPECT_FALSE(sata.usbKey);
    EXPECT_EQ(sata.readSource, "ATA SMART through the system's own disk driver, read live without unmounting anything.");

    // The internal SSD is measured at its data volume; the NVMe drive that timed out keeps its counters.
    EXPECT_EQ(summaryNamed(summaries, "disk0").space, (FreeSpace{412300000000, 994662584320}));
    const std::vector<DriveSummaryField> counters{
        {"Read errors", "2", "Since connected", std::string("Read errors")},
        {"Write errors", "0", "Since connected", std::string("Write errors")},
        {"Read retries", "5", "Since connected", std::string("Read retries")},
        {"Write retries", "0", "Since connected", std::string("Write retries")},
    };
    EXPECT_EQ(summaryNamed(summaries, "disk3").healthLog, counters);
    EXPECT_TRUE(summaryNamed(summaries, "disk3").insight.indicators.empty());
}

TEST(DriveReadPass, WithoutLiveReadsNoStatusRowAndNoATACommands)
{
    const auto summaries = readMachine("read-pass.json", false);
    for (const auto& summary : summaries) EXPECT_EQ(smartRow(summary), "<none>") << summary.bsdName;
    // NVMe drives are still read; their status is the one their reading gives.
    EXPECT_EQ(summaryNamed(summaries, "disk0").tier, Tier::healthy);
    EXPECT_EQ(summaryNamed(summaries, "disk0").smartStatus, DriveKit::SMARTStatus::verified);
    // USB drives and the SATA disk are not read live: limited, their status unread.
    for (const auto* disk : {"disk6", "disk7", "disk12"}) {
        const auto& usb = summaryNamed(summaries, disk);
        EXPECT_EQ(usb.tier, Tier::limited) << disk;
        EXPECT_EQ(usb.line, checkHealth + tracksErrors) << disk;
        EXPECT_EQ(usb.smartStatus, DriveKit::SMARTStatus::notSupported) << disk;
    }
    const auto& sata = summaryNamed(summaries, "disk10");
    EXPECT_EQ(sata.tier, Tier::limited);
    EXPECT_EQ(sata.line, "macOS doesn't report this drive's health." + tracksErrors);
}

TEST(DriveReadPass, TheOtherFixtureMachines)
{
    const std::string limitedTitle = "Limited health info for this drive.";
    expectShown(readMachine("macbook-external.json"),
                {
                    {"disk0", "Macintosh HD", Kind::internalSSD, Tier::healthy, "Your SSD is healthy.", internalHealthy, "Verified"},
                    {"disk4", "Holiday", Kind::sdCard, Tier::limited, "SD cards don't report health data.",
                     "Pelloran tracks its read and write errors, its speed and its free space.", "Not supported"},
                    {"disk6", "Work", Kind::usb, Tier::limited, limitedTitle, nvmeBridge + tracksErrors, "Not supported"},
                });

    const std::string degraded = " One of 2 drives in the Raid2TB mirror (RAID 1), which is degraded.";
    // A RAID member is never offered Check health, so its line never offers it.
    const std::string noHealthThroughEnclosure = "macOS's own USB storage driver gets no health data through this enclosure.";
    const auto studio = readMachine("mac-studio-raid.json");
    expectShown(studio,
                {
                    {"disk0", "Macintosh HD", Kind::internalSSD, Tier::healthy, "Your SSD is healthy.", internalHealthy, "Verified"},
                    {"disk2", "External drive", Kind::usb, Tier::limited, limitedTitle, noHealthThroughEnclosure + tracksErrors + degraded,
                     "Not supported"},
                    {"disk4", "Samsung SSD 990 PRO", Kind::thunderbolt, Tier::failed, "This drive has failed.",
                     "The drive reports spare capacity below its critical threshold (4%).", "Failing"},
                    {"disk10", "Ugreen enclosure", Kind::usb, Tier::limited, limitedTitle, noHealthThroughEnclosure + tracksErrors + degraded,
                     "Not supported"},
                });
    EXPECT_EQ(summaryNamed(studio, "disk2").disksOnTop, (std::vector<std::string>{"disk12"}));
    EXPECT_EQ(summaryNamed(studio, "disk2").raid->setName, "Raid2TB");
    // Its link runs below what the drive supports: the tunnel caps it.
    EXPECT_EQ(summaryNamed(studio, "disk4").linkNote, "Supports \u2066" "4.0\u00A0\u00D74\u2069");

    // The SATA SSD that a Mac's registry marks "SMART Capable" is read in place.
    expectShown(readMachine("workstation.json"),
                {
                    {"disk0", "Macintosh HD", Kind::internalSSD, Tier::healthy, "Your SSD is healthy.", internalHealthy, "Verified"},
                    {"disk4", "ASM236x series", Kind::usb, Tier::limited, limitedTitle, nvmeBridge + tracksErrors, "Not supported"},
                    {"disk5", "CAMERA", Kind::sdCard, Tier::limited, "SD cards don't report health data.",
                     "Pelloran tracks its read and write errors, its speed and its free space.", "Not supported"},
                    {"disk2", "Samsung SSD 870 EVO", Kind::other, Tier::failing, "This drive needs attention.",
                     "The drive's last self-test failed on a read error. First bad sector: 11,259,375.", "Verified"},
                });

    EXPECT_TRUE(readMachine("basic.json").empty());
}

// The same workstation as this Linux computer reads it: the root disk that
// may not be read is limited and named like any drive, the libata SATA SSD is
// read in place, disks inside the computer without health data are listed as
// limited and "Internal", and nothing claims error counts Linux does not keep.
namespace {

// The workstation's pass: the root disk may not be read, the second internal
// NVMe SSD and the SATA SSD are.
std::vector<DriveSummary> linuxWorkstationSummaries()
{
    const nlohmann::json smart = {
        {"nvme0n1", {{"protocol", "nvme"}, {"log", "file:../pages/nvme/healthy-log.hex"}, {"failures", {{"open", "notPrivileged"}}}}},
        {"nvme3n1", {{"protocol", "nvme"}, {"log", "file:../pages/nvme/healthy-log.hex"}, {"identify", "file:../pages/nvme/identify.hex"}}},
        {"sda",
         {{"protocol", "ata"}, {"identify", "file:../pages/ata/ssd-identify.hex"}, {"data", "file:../pages/ata/ssd-data.hex"},
          {"thresholds", "file:../pages/ata/ssd-thresholds.hex"}}},
    };
    return DriveReadPass(hostWorkstation(smart)).readDriveSummaries({}, true);
}

} // namespace

TEST(DriveReadPass, TheLinuxWorkstation)
{
    const TestSupport::ScopedWording host(Support::Wording::host);
    const auto summaries = linuxWorkstationSummaries();
    const std::string limitedTitle = "Limited health info for this drive.";
    const std::string noHealthData = "This drive offers no health data to the system.";
    const std::string tracksLittle = " Pelloran still tracks its speed and free space.";
    const std::string online = " One of 2 drives in the array mirror (RAID 1), which is online.";
    expectShown(summaries,
                {
                    // The startup drive comes first, as the computer's own disk, and keeps the name it has once
                    // its health can be read: its root file system's label.
                    {"nvme0n1", "root", Kind::other, Tier::limited, limitedTitle, permission + tracksLittle, "Not supported"},
                    {"sdc", "ASM236x series", Kind::usb, Tier::limited, limitedTitle, nvmeBridge + tracksLittle, "Not supported"},
                    {"mmcblk0", "CAMERA", Kind::sdCard, Tier::limited, "SD cards don't report health data.",
                     "Pelloran tracks its speed and its free space.", "Not supported"},
                    {"mmcblk1", "EMMC64", Kind::other, Tier::limited, limitedTitle, noHealthData + tracksLittle, "Not supported"},
                    // A second internal NVMe SSD is read, and is not the computer's own SSD.
                    {"nvme3n1", "Example NVMe SSD", Kind::other, Tier::healthy, "This drive is healthy.", internalHealthy,
                     "Verified"},
                    {"nvme1n1", "Example Portable NVMe", Kind::other, Tier::limited, limitedTitle, noHealthData + tracksLittle,
                     "Not supported"},
                    {"nvme2n1", "External drive", Kind::other, Tier::limited, limitedTitle, noHealthData + tracksLittle,
                     "Not supported"},
                    {"sdf", "Flash Disk", Kind::usb, Tier::limited, limitedTitle, checkHealth + tracksLittle, "Not supported"},
                    // Judged with its IDENTIFY data: the Crucial MX500 of the page, whose family counts one
                    // pending sector as the noise its firmware is known for.
                    {"sda", "Samsung SSD 870 EVO", Kind::other, Tier::healthy, "This drive is healthy.",
                     "It has used 3% of its rated life. More than 20 years left at your current usage. Nothing to do." +
                         online,
                     "Verified"},
                    // The USB SATA enclosures answer nothing here: Check health is what is left.
                    {"sdg", "Samsung SSD 870 QVO", Kind::usb, Tier::limited, limitedTitle, checkHealth + tracksLittle,
                     "Not supported"},
                    {"sdh", "Tech", Kind::usb, Tier::limited, limitedTitle, checkHealth + tracksLittle, "Not supported"},
                    {"sdb", "WDC WD40EFRX-68N32N0", Kind::other, Tier::limited, limitedTitle, noHealthData + tracksLittle + online,
                     "Not supported"},
                    {"sde", "\uFFFDodd name", Kind::other, Tier::limited, limitedTitle, noHealthData + tracksLittle, "Not supported"},
                });
    const auto interface = [&](const std::string& disk) {
        const auto* row = DriveSummaryField::first("Interface", summaryNamed(summaries, disk).insight.general);
        return row ? row->value : std::string("<none>");
    };
    EXPECT_EQ(interface("nvme0n1"), "Internal");
    EXPECT_EQ(interface("sdb"), "Internal");
    EXPECT_EQ(interface("mmcblk1"), "Internal") << "the eMMC soldered inside the computer";
    EXPECT_EQ(interface("nvme1n1"), "External");
    EXPECT_EQ(interface("sda"), "SATA");
    for (const auto& summary : summaries) {
        for (const auto& row : summary.healthLog) {
            EXPECT_NE(row.note, "Since connected") << summary.bsdName << ": Linux keeps no such counter for it";
        }
    }
    // The root disk's space is that of "/".
    EXPECT_EQ(summaryNamed(summaries, "nvme0n1").space, (FreeSpace{300000000000, 900000000000}));
}

// Disks inside the workstation are not removable, a drive's partitions and
// the layers built on it alone are its own volumes, a file system on a whole
// disk is a volume, and the disk holding "/" is the computer's own.
TEST(DriveReadPass, TheLinuxWorkstationsDisksAndVolumes)
{
    const TestSupport::ScopedWording host(Support::Wording::host);
    const auto summaries = linuxWorkstationSummaries();
    const auto row = [&](const std::string& disk, const char* key) {
        const auto* found = DriveSummaryField::first(key, summaryNamed(summaries, disk).insight.general);
        return found ? found->value : std::string("<none>");
    };
    struct Case {
        std::string disk;
        bool internal;
        bool ejects;
        bool systemDisk;
        std::vector<std::string> disksOnTop;
        std::string volumesRow;
    };
    const Case cases[] = {
        // "/" on LVM in LUKS on its third partition; /boot and /boot/efi have no labels and go by the last part of their mount points.
        {"nvme0n1", true, false, true, {}, "efi, boot, root"},
        {"nvme3n1", true, false, false, {}, "data"},
        {"mmcblk1", true, false, false, {}, "rootfs"},
        {"sda", true, false, false, {"md0"}, "Array"},
        {"sdb", true, false, false, {"md0"}, "Array"},
        {"sde", true, false, false, {}, "\uFFFDodd name"},
        {"sdc", false, true, false, {}, "Photos, backup"},
        {"mmcblk0", false, true, false, {}, "CAMERA"},
        {"nvme1n1", false, true, false, {}, "Scratch Disk"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.disk);
        const auto& summary = summaryNamed(summaries, c.disk);
        EXPECT_EQ(summary.isInternal, c.internal);
        EXPECT_EQ(summary.canEject(), c.ejects);
        EXPECT_EQ(summary.isSystemDisk(), c.systemDisk);
        EXPECT_EQ(summary.disksOnTop, c.disksOnTop);
        EXPECT_EQ(row(c.disk, "Volumes"), c.volumesRow);
        if (c.internal) {
            EXPECT_FALSE(summary.isNotMounted()) << "a disk inside the computer is never safe to unplug";
        }
    }
    // The eMMC's only volume is named but not mounted: an external disk so would be "not mounted".
    EXPECT_TRUE(summaryNamed(summaries, "mmcblk1").hasVolumes.value_or(false));
    EXPECT_FALSE(summaryNamed(summaries, "mmcblk1").mountPoint.has_value());
    // The second internal SSD lists its whole-disk file system as its volume.
    const auto& second = summaryNamed(summaries, "nvme3n1");
    ASSERT_EQ(second.volumes.size(), 1u);
    EXPECT_EQ(second.volumes[0].name, "data");
    EXPECT_EQ(second.volumes[0].mountPoint, "/mnt/data");
    EXPECT_EQ(second.volumes[0].fileSystem, "ext4");
    EXPECT_EQ(second.mountPoint, "/mnt/data");
}

namespace {

// A Mac with one USB SATA enclosure at one port; `registryID` tells one
// attachment of a USB device from another.
nlohmann::json usbMachine(std::uint64_t registryID)
{
    const nlohmann::json media = {
        {"class", "IOMedia"},
        {"properties", {{"BSD Name", "disk6"}, {"Whole", true}, {"Size", 1000204886016LL}, {"Preferred Block Size", 512}}},
        {"volume", nlohmann::json::object()},
        {"children",
         {{{"class", "IOMedia"},
           {"properties", {{"BSD Name", "disk6s1"}, {"Whole", false}}},
           {"volume", {{"name", "Work"}, {"mountPoint", "/Volumes/Work"}, {"kind", "apfs"}}}}}}};
    const nlohmann::json device = {
        {"id", registryID},
        {"class", "IOUSBHostDevice"},
        {"properties",
         {{"UsbLinkSpeed", 5000000000LL}, {"idVendor", 5964}, {"idProduct", 4435}, {"locationID", 34603008},
          {"USB Product Name", "ASM1153E"}, {"USB Vendor Name", "ASMedia"}}},
        {"children",
         {{{"class", "IOSCSIPeripheralDeviceType00"},
           {"conformsTo", {"IOBlockStorageDevice", "IOService"}},
           {"properties",
            {{"Protocol Characteristics", {{"Physical Interconnect", "USB"}, {"Physical Interconnect Location", "External"}}},
             {"Device Characteristics", {{"Product Name", "Samsung SSD 870 EVO 1TB"}}}}},
           {"children", {{{"class", "IOBlockStorageDriver"}, {"children", {media}}}}}}}}};
    return {{"format", "pelloran-machine"},
            {"version", 1},
            {"name", "one USB drive"},
            {"deviceTree", {{"entries", {device}}}}};
}

nlohmann::json emptyMachine()
{
    return {{"format", "pelloran-machine"}, {"version", 1}, {"name", "no drives"}};
}

// The report a hand-over read from the first discovered drive of the machine.
DriveKit::HealthReport handOverReport(const nlohmann::json& machine)
{
    const auto drives = DriveKit::Discovery::allDrives(services(machineText(machine)).tree->snapshot());
    EXPECT_EQ(drives.size(), 1u);
    const std::vector<DriveKit::Finding> findings{
        {DriveKit::Verdict::watch, "Spare capacity has started to shrink (85%).", DriveKit::Finding::Signal::spare}};
    DriveKit::HealthReport report(drives.at(0), "hand-over", "Samsung SSD 870 EVO 1TB", std::string("S6PTNZ0R"),
                                  std::string("SVT02B6Q"), true, 85, 33, 9000, 27'000'000'000ULL, findings, {});
    report.score = 88;
    return report;
}

} // namespace

// A report reaches only the drive it was read from. A second drive of the
// same model and size plugged into the same port (or the same drive plugged
// in again) has the same USB key but is another attachment: it is treated as
// never handed over, and the report is dropped once its drive is gone.
TEST(DriveReadPass, HandOverReportsReachOnlyTheDriveTheyWereReadFrom)
{
    const auto first = usbMachine(4294980001);
    const auto report = handOverReport(first);
    const USBReports reports{{"34603008-1000204886016", report}};

    for (const bool live : {false, true}) {
        const auto result = DriveReadPass(services(machineText(first))).run(reports, live);
        ASSERT_EQ(result.summaries.size(), 1u);
        const auto& read = result.summaries[0];
        EXPECT_EQ(read.tier, Tier::watch) << "a stored report wins, live reads allowed or not";
        EXPECT_EQ(read.id, "S6PTNZ0R");
        EXPECT_EQ(read.line, "Spare capacity has started to shrink (85%). Keep your backups current.");
        EXPECT_EQ(read.usbKey, "34603008-1000204886016");
        EXPECT_TRUE(result.staleReportKeys.empty());
    }

    const auto swapped = DriveReadPass(services(machineText(usbMachine(4294980777)))).run(reports, false);
    ASSERT_EQ(swapped.summaries.size(), 1u);
    EXPECT_EQ(swapped.summaries[0].usbKey, "34603008-1000204886016");
    EXPECT_EQ(swapped.summaries[0].tier, Tier::limited);
    EXPECT_EQ(swapped.summaries[0].id, "disk6");
    EXPECT_EQ(swapped.staleReportKeys, (std::vector<std::string>{"34603008-1000204886016"}));

    const auto gone = DriveReadPass(services(machineText(emptyMachine()))).run(reports, true);
    EXPECT_TRUE(gone.summaries.empty());
    EXPECT_EQ(gone.staleReportKeys, (std::vector<std::string>{"34603008-1000204886016"}));

    // The rule itself: same key, same attachment, and USB facts on both sides.
    auto drive = report.drive;
    EXPECT_TRUE(handOverReportBelongsTo(report, drive));
    drive.sizeBytes += 512;
    EXPECT_FALSE(handOverReportBelongsTo(report, drive)) << "another key";
    drive = report.drive;
    drive.usb->registryID = 0;
    EXPECT_FALSE(handOverReportBelongsTo(report, drive)) << "an attachment that cannot be told";
    drive.usb.reset();
    EXPECT_FALSE(handOverReportBelongsTo(report, drive)) << "no USB facts";
}

// A drive that did not come back after its hand-over is still the drive its
// check just read: while it is away the pass lists it from that report,
// nothing of it mounted and nothing read anew. Back, it is read as ever.
TEST(DriveReadPass, ADriveAwayAfterItsHandOverIsListedFromItsReport)
{
    const auto machine = usbMachine(4294980001);
    const auto report = handOverReport(machine);
    const std::string key = "34603008-1000204886016";
    const USBReports reports{{key, report}};
    DriveReadPass::Options away;
    away.awayAfterHandOver = {key};

    const auto gone = DriveReadPass(services(machineText(emptyMachine()))).run(reports, true, away);
    ASSERT_EQ(gone.summaries.size(), 1u);
    const auto& kept = gone.summaries[0];
    EXPECT_EQ(kept.tier, Tier::watch) << "as its check read it";
    EXPECT_EQ(kept.id, "S6PTNZ0R");
    EXPECT_EQ(kept.usbKey, key);
    EXPECT_FALSE(kept.mountPoint.has_value());
    for (const auto& volume : kept.volumes) EXPECT_TRUE(volume.mountPoint.empty()) << volume.mountPoint;
    EXPECT_EQ(gone.unread, std::vector<std::string>{kept.id}) << "no hourly reading of a drive not read";
    EXPECT_EQ(gone.staleReportKeys, std::vector<std::string>{key});

    const struct {
        const char* name;
        nlohmann::json machine;
        USBReports reports;
        DriveReadPass::Options options;
        std::vector<std::string> ids;
        std::size_t unread;
    } cases[] = {
        {"back in its port", machine, reports, away, {"S6PTNZ0R"}, 0},
        {"away without a report", emptyMachine(), {}, away, {}, 0},
        {"gone, not away from a hand-over", emptyMachine(), reports, {}, {}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto result = DriveReadPass(services(machineText(c.machine))).run(c.reports, true, c.options);
        std::vector<std::string> ids;
        for (const auto& summary : result.summaries) ids.push_back(summary.id);
        EXPECT_EQ(ids, c.ids);
        EXPECT_EQ(result.unread.size(), c.unread);
    }
}

// The S.M.A.R.T. status of a drive read over the hand-over follows the data
// its report holds, where the system gives no verdict: attached, and away
// after its hand-over alike, with the Health-data row saying the same.
TEST(DriveReadPass, TheSMARTStatusOfAHandOverReportFollowsItsData)
{
    const auto machine = usbMachine(4294980001);
    const std::string key = "34603008-1000204886016";
    DriveReadPass::Options away;
    away.awayAfterHandOver = {key};
    const auto statusRow = [](const DriveSummary& summary) {
        for (const auto& field : summary.insight.general) {
            if (field.label == "S.M.A.R.T. status") return field.value;
        }
        return std::string("(none)");
    };
    struct Case {
        const char* what;
        std::vector<DriveKit::ATAAttribute> attributes;
        DriveKit::SMARTStatus status;
    };
    const std::vector<Case> cases{
        {"thresholds, none crossed", {{5, 0x33, 200, 200, 140, 0}, {9, 0x32, 60, 60, 0, 30000}},
         DriveKit::SMARTStatus::verified},
        {"a pre-failure attribute past its threshold", {{5, 0x33, 100, 100, 140, 900}}, DriveKit::SMARTStatus::failing},
        {"no data to judge", {}, DriveKit::SMARTStatus::notSupported},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto report = handOverReport(machine);
        report.attributes = c.attributes;
        const USBReports reports{{key, report}};
        const auto attached = DriveReadPass(services(machineText(machine))).run(reports, true);
        const auto kept = DriveReadPass(services(machineText(emptyMachine()))).run(reports, true, away);
        for (const auto* result : {&attached, &kept}) {
            ASSERT_EQ(result->summaries.size(), 1u);
            const auto& summary = result->summaries[0];
            EXPECT_EQ(summary.smartStatus, c.status);
            EXPECT_EQ(statusRow(summary), DriveKit::smartStatusLabel(c.status));
            if (c.status == DriveKit::SMARTStatus::failing) {
                EXPECT_EQ(summary.tier, Tier::failing);
            }
        }
    }
}

TEST(DriveReadPass, ADriveThatSaysItIsFailingIsNeverShownBetter)
{
    DriveSummary summary;
    summary.kind = Kind::internalSSD;
    summary.line = "It has used 3% of its rated life.";
    for (const auto tier : {Tier::healthy, Tier::watch, Tier::warning, Tier::limited}) {
        auto raised = summary;
        raised.tier = tier;
        raised.findings = {"Warm."};
        applyFailingStatus(raised);
        EXPECT_EQ(raised.tier, Tier::failing);
        EXPECT_EQ(raised.title, "Your SSD needs attention.");
        EXPECT_EQ(raised.findings, (std::vector<std::string>{"Warm.", failingItself}));
        EXPECT_EQ(raised.line, failingItself);
    }
    for (const auto tier : {Tier::failing, Tier::failed}) {
        auto kept = summary;
        kept.tier = tier;
        applyFailingStatus(kept);
        EXPECT_EQ(kept.tier, tier);
        EXPECT_TRUE(kept.findings.empty());
        EXPECT_EQ(kept.line, summary.line);
    }
}

TEST(DriveReadPass, OrderPutsTheMachinesSSDFirstThenNamesInPlainOrder)
{
    const auto make = [](std::string name, Kind kind) {
        DriveSummary summary;
        summary.name = std::move(name);
        summary.kind = kind;
        return summary;
    };
    std::vector<DriveSummary> list{make("archive", Kind::usb), make("Zeta", Kind::other), make("Backup", Kind::usb),
                                   make("Macintosh HD", Kind::internalSSD), make("Apple", Kind::thunderbolt)};
    std::stable_sort(list.begin(), list.end(), DriveSummary::sortsBefore);
    std::vector<std::string> names;
    for (const auto& summary : list) names.push_back(summary.name);
    EXPECT_EQ(names, (std::vector<std::string>{"Macintosh HD", "Apple", "Backup", "Zeta", "archive"}));
}

namespace {

// A device tree that answers with one snapshot after another, then the last again.
class ChangingTree final : public Platform::DeviceTree {
public:
    explicit ChangingTree(std::vector<Platform::DeviceSnapshot> snapshots) : snapshots_(std::move(snapshots)) {}
    Platform::DeviceSnapshot snapshot() const override
    {
        std::lock_guard lock(mutex_);
        const auto index = std::min(next_++, snapshots_.size() - 1);
        return snapshots_[index];
    }

private:
    std::vector<Platform::DeviceSnapshot> snapshots_;
    mutable std::mutex mutex_;
    mutable std::size_t next_ = 0;
};

Platform::DeviceSnapshot snapshotOf(const nlohmann::json& machine)
{
    return services(machineText(machine)).tree->snapshot();
}

} // namespace

// A volume mounted while the drives were read is part of the result; a drive
// gone by then keeps what the first discovery gave it.
TEST(DriveReadPass, VolumesAreTakenAgainAfterTheReads)
{
    auto unmounted = usbMachine(4294980001);
    auto& volume = unmounted["deviceTree"]["entries"][0]["children"][0]["children"][0]["children"][0]["children"][0]["volume"];
    volume.erase("mountPoint");
    const auto mounted = usbMachine(4294980001);

    auto later = services(machineText(mounted));
    later.tree = std::make_shared<ChangingTree>(std::vector{snapshotOf(unmounted), snapshotOf(mounted)});
    const auto summaries = DriveReadPass(later).readDriveSummaries({}, false);
    ASSERT_EQ(summaries.size(), 1u);
    EXPECT_EQ(summaries[0].mountPoint, "/Volumes/Work");
    EXPECT_EQ(summaries[0].volumes.size(), 1u);

    auto vanished = services(machineText(mounted));
    vanished.tree = std::make_shared<ChangingTree>(std::vector{snapshotOf(mounted), snapshotOf(emptyMachine())});
    const auto kept = DriveReadPass(vanished).readDriveSummaries({}, false);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].mountPoint, "/Volumes/Work");
}

namespace {

using Platform::IOReturn;
namespace Code = Platform::IOReturnCode;

// What the stand-in drives were sent, and the one drive that never answers.
struct Traffic {
    std::mutex mutex;
    std::condition_variable changed;
    std::map<std::string, std::vector<std::string>> served; // disk → commands answered, in order
    std::map<std::string, int> inFlight;
    std::map<std::string, int> mostInFlight;
    std::chrono::milliseconds commandTime{0};
    // The drives that never answer: the commands each got, and whether the
    // others had been read each time one of them was left waiting.
    std::map<std::string, int> silentCommands;
    bool othersReadWhileHanging = true;

    bool othersDone()
    {
        const auto sent = [&](const std::string& disk, const std::string& command) {
            const auto& list = served[disk];
            return std::find(list.begin(), list.end(), command) != list.end();
        };
        // The NVMe read and the live ATA read both end with their identify command.
        return sent("disk0", "identify") && sent("disk6", "identify");
    }
};

// Runs one command of a stand-in drive, keeping count of who talks to it at once.
template <class Command>
IOReturn observed(Traffic& traffic, const std::string& disk, const char* name, Command&& command)
{
    {
        std::lock_guard lock(traffic.mutex);
        auto& now = ++traffic.inFlight[disk];
        traffic.mostInFlight[disk] = std::max(traffic.mostInFlight[disk], now);
    }
    if (traffic.commandTime.count() > 0) std::this_thread::sleep_for(traffic.commandTime);
    const IOReturn status = command();
    {
        std::lock_guard lock(traffic.mutex);
        --traffic.inFlight[disk];
        traffic.served[disk].push_back(name);
    }
    traffic.changed.notify_all();
    return status;
}

class ObservedATA final : public Platform::ATASMARTInterface {
public:
    ObservedATA(std::unique_ptr<Platform::ATASMARTInterface> inner, Traffic& traffic, std::string disk)
        : inner_(std::move(inner)), traffic_(traffic), disk_(std::move(disk))
    {
    }
    IOReturn smartReturnStatus(bool& exceeded) override
    {
        return observed(traffic_, disk_, "status", [&] { return inner_->smartReturnStatus(exceeded); });
    }
    IOReturn smartReadData(std::span<std::uint8_t, 512> page) override
    {
        return observed(traffic_, disk_, "data", [&] { return inner_->smartReadData(page); });
    }
    IOReturn smartReadDataThresholds(std::span<std::uint8_t, 512> page) override
    {
        return observed(traffic_, disk_, "thresholds", [&] { return inner_->smartReadDataThresholds(page); });
    }
    IOReturn smartExecuteOffLineImmediate(bool extended) override
    {
        return observed(traffic_, disk_, "self-test", [&] { return inner_->smartExecuteOffLineImmediate(extended); });
    }
    IOReturn smartReadLogAtAddress(std::uint32_t address, std::span<std::uint8_t> buffer) override
    {
        return observed(traffic_, disk_, "log", [&] { return inner_->smartReadLogAtAddress(address, buffer); });
    }
    IOReturn getATAIdentifyData(std::span<std::uint8_t> buffer, std::uint32_t& size) override
    {
        return observed(traffic_, disk_, "identify", [&] { return inner_->getATAIdentifyData(buffer, size); });
    }
    IOReturn checkPowerMode(std::uint8_t& mode) override
    {
        return observed(traffic_, disk_, "power mode", [&] { return inner_->checkPowerMode(mode); });
    }

private:
    std::unique_ptr<Platform::ATASMARTInterface> inner_;
    Traffic& traffic_;
    std::string disk_;
};

class ObservedNVMe final : public Platform::NVMeSMARTInterface {
public:
    ObservedNVMe(std::unique_ptr<Platform::NVMeSMARTInterface> inner, Traffic& traffic, std::string disk)
        : inner_(std::move(inner)), traffic_(traffic), disk_(std::move(disk))
    {
    }
    IOReturn smartReadData(std::span<std::uint8_t, 512> log) override
    {
        return observed(traffic_, disk_, "log", [&] { return inner_->smartReadData(log); });
    }
    IOReturn getIdentifyData(std::span<std::uint8_t, 4096> identify, std::uint32_t namespaceID) override
    {
        return observed(traffic_, disk_, "identify", [&] { return inner_->getIdentifyData(identify, namespaceID); });
    }

private:
    std::unique_ptr<Platform::NVMeSMARTInterface> inner_;
    Traffic& traffic_;
    std::string disk_;
};

// A drive that takes each command and never answers: the command ends only
// with its time limit, which comes once the other drives were read (or,
// should they never be, after a long while).
IOReturn hang(Traffic& traffic, const std::string& disk)
{
    std::unique_lock lock(traffic.mutex);
    ++traffic.silentCommands[disk];
    const bool othersRead = traffic.changed.wait_for(lock, std::chrono::seconds(60), [&] { return traffic.othersDone(); });
    traffic.othersReadWhileHanging = traffic.othersReadWhileHanging && othersRead;
    return Code::timeout;
}

class SilentNVMe final : public Platform::NVMeSMARTInterface {
public:
    SilentNVMe(Traffic& traffic, std::string disk) : traffic_(traffic), disk_(std::move(disk)) {}
    IOReturn smartReadData(std::span<std::uint8_t, 512>) override { return hang(traffic_, disk_); }
    IOReturn getIdentifyData(std::span<std::uint8_t, 4096>, std::uint32_t) override { return hang(traffic_, disk_); }

private:
    Traffic& traffic_;
    std::string disk_;
};

class SilentATA final : public Platform::ATASMARTInterface {
public:
    SilentATA(Traffic& traffic, std::string disk) : traffic_(traffic), disk_(std::move(disk)) {}
    IOReturn smartReturnStatus(bool&) override { return hang(traffic_, disk_); }
    IOReturn smartReadData(std::span<std::uint8_t, 512>) override { return hang(traffic_, disk_); }
    IOReturn smartReadDataThresholds(std::span<std::uint8_t, 512>) override { return hang(traffic_, disk_); }
    IOReturn smartExecuteOffLineImmediate(bool) override { return hang(traffic_, disk_); }
    IOReturn smartReadLogAtAddress(std::uint32_t, std::span<std::uint8_t>) override { return hang(traffic_, disk_); }
    IOReturn getATAIdentifyData(std::span<std::uint8_t>, std::uint32_t&) override { return hang(traffic_, disk_); }

private:
    Traffic& traffic_;
    std::string disk_;
};

class StandInNode final : public Platform::SMARTNode {
public:
    StandInNode(std::unique_ptr<Platform::SMARTNode> inner, Platform::SMARTProtocol protocol, Traffic& traffic,
                std::string disk, bool silent)
        : inner_(std::move(inner)), protocol_(protocol), traffic_(traffic), disk_(std::move(disk)), silent_(silent)
    {
    }
    Platform::SMARTProtocol protocol() const override { return protocol_; }
    std::string description() const override { return "stand-in " + disk_; }
    Support::Result<std::unique_ptr<Platform::ATASMARTInterface>, IOReturn> openATA() const override
    {
        if (silent_) return std::unique_ptr<Platform::ATASMARTInterface>(std::make_unique<SilentATA>(traffic_, disk_));
        auto opened = inner_->openATA();
        if (!opened.ok()) return Support::failure(opened.error());
        return std::unique_ptr<Platform::ATASMARTInterface>(
            std::make_unique<ObservedATA>(std::move(opened).value(), traffic_, disk_));
    }
    Support::Result<std::unique_ptr<Platform::NVMeSMARTInterface>, IOReturn> openNVMe() const override
    {
        if (silent_) return std::unique_ptr<Platform::NVMeSMARTInterface>(std::make_unique<SilentNVMe>(traffic_, disk_));
        auto opened = inner_->openNVMe();
        if (!opened.ok()) return Support::failure(opened.error());
        return std::unique_ptr<Platform::NVMeSMARTInterface>(
            std::make_unique<ObservedNVMe>(std::move(opened).value(), traffic_, disk_));
    }

private:
    std::unique_ptr<Platform::SMARTNode> inner_;
    Platform::SMARTProtocol protocol_;
    Traffic& traffic_;
    std::string disk_;
    bool silent_;
};

// The machine's simulated drives, watched; the `silent` ones never answer.
class StandInClients final : public Platform::SMARTClients {
public:
    StandInClients(std::shared_ptr<const Platform::SMARTClients> inner, Traffic& traffic, std::set<std::string> silent)
        : inner_(std::move(inner)), traffic_(traffic), silent_(std::move(silent))
    {
    }
    std::unique_ptr<Platform::SMARTNode> findNode(std::string_view bsdName, Platform::SMARTProtocol protocol) const override
    {
        auto node = inner_->findNode(bsdName, protocol);
        if (!node) return nullptr;
        const bool silent = silent_.contains(std::string(bsdName));
        return std::make_unique<StandInNode>(std::move(node), protocol, traffic_, std::string(bsdName), silent);
    }

private:
    std::shared_ptr<const Platform::SMARTClients> inner_;
    Traffic& traffic_;
    std::set<std::string> silent_;
};

// The drives of the read-pass machine, watched.
DriveReadPass::Services watchedDrives(Traffic& traffic, std::set<std::string> silent = {})
{
    auto made = services(machineFile("read-pass.json"));
    made.smart = std::make_shared<StandInClients>(made.smart, traffic, silent);
    return made;
}

} // namespace

// A drive that never answers holds nobody else: the others are read while
// its first command waits out its time limit, it gets no second command, and
// the pass lists it as not answering, its status as unanswered.
TEST(DriveReadPass, ADriveThatNeverAnswersHoldsNoOtherDrive)
{
    Traffic traffic;
    auto made = watchedDrives(traffic, {"disk3", "disk7"});
    made.parallelReads = 4;
    const auto summaries = DriveReadPass(made).readDriveSummaries({}, true);

    std::lock_guard lock(traffic.mutex);
    EXPECT_TRUE(traffic.othersReadWhileHanging) << "the other drives waited for the silent one";
    EXPECT_EQ(traffic.silentCommands, (std::map<std::string, int>{{"disk3", 1}, {"disk7", 1}}))
        << "a drive that timed out is sent nothing more";
    for (const auto* disk : {"disk3", "disk7"}) {
        const auto& silent = summaryNamed(summaries, disk);
        EXPECT_EQ(silent.tier, Tier::limited) << disk;
        EXPECT_EQ(silent.line, "The drive didn't answer when Pelloran asked for its health data." + tracksErrors) << disk;
        EXPECT_EQ(silent.smartStatus, DriveKit::SMARTStatus::notSupported) << disk;
    }
    // The NVMe drive carries no ATA status; the USB drive was asked and got no answer.
    EXPECT_EQ(smartRow(summaryNamed(summaries, "disk3")), "Not supported");
    EXPECT_EQ(smartRow(summaryNamed(summaries, "disk7")), "Didn't answer");
    EXPECT_EQ(summaryNamed(summaries, "disk0").tier, Tier::healthy);
    EXPECT_EQ(summaryNamed(summaries, "disk6").smartStatus, DriveKit::SMARTStatus::verified);
    EXPECT_EQ(summaries.size(), 9u);
}

// Two passes that overlap take turns on each device and come to the same list.
TEST(DriveReadPass, OverlappingPassesNeverTalkToOneDeviceAtOnce)
{
    Traffic traffic;
    traffic.commandTime = std::chrono::milliseconds(3);
    auto made = watchedDrives(traffic);
    made.parallelReads = 2;
    const DriveReadPass pass(made);
    auto first = std::async(std::launch::async, [&] { return pass.readDriveSummaries({}, true); });
    auto second = std::async(std::launch::async, [&] { return pass.readDriveSummaries({}, true); });
    const auto a = first.get();
    const auto b = second.get();
    EXPECT_EQ(bsdNames(a), bsdNames(b));
    for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) EXPECT_EQ(a[i].tier, b[i].tier) << a[i].bsdName;

    std::lock_guard lock(traffic.mutex);
    ASSERT_FALSE(traffic.mostInFlight.empty());
    for (const auto& [disk, most] : traffic.mostInFlight) EXPECT_EQ(most, 1) << disk;
    EXPECT_GE(traffic.served["disk6"].size(), 8u) << "both passes read the USB drive live";
}

TEST(DriveReadPass, AReadWaitingTooLongForItsDeviceListsTheDriveAsNotAnswering)
{
    Traffic traffic;
    auto made = watchedDrives(traffic);
    made.deviceWaitLimit = std::chrono::milliseconds(0);
    const auto held = made.deviceLocks->acquire("disk0", std::chrono::milliseconds(0));
    ASSERT_TRUE(held);
    const auto summaries = DriveReadPass(made).readDriveSummaries({}, true);
    const auto& busy = summaryNamed(summaries, "disk0");
    EXPECT_EQ(busy.tier, Tier::limited);
    EXPECT_EQ(busy.smartStatus, DriveKit::SMARTStatus::notSupported);
    std::lock_guard lock(traffic.mutex);
    EXPECT_TRUE(traffic.served["disk0"].empty()) << "nothing is sent to a device another read holds";
    EXPECT_EQ(summaryNamed(summaries, "disk10").tier, Tier::failing) << "the other drives are read";
}

namespace {

// The read-pass machine with some of its drives' SMART answers changed.
std::shared_ptr<const Platform::SimulatedMachine> readPassMachineWith(const nlohmann::json& smartChanges)
{
    std::ifstream file(TestSupport::fixturePath("machines/read-pass.json"));
    auto document = nlohmann::json::parse(file);
    for (const auto& [disk, changes] : smartChanges.items()) {
        for (const auto& [key, value] : changes.items()) document["smart"][disk][key] = value;
    }
    return machineText(document);
}

std::vector<std::string> sentTo(Traffic& traffic, const std::string& disk)
{
    std::lock_guard lock(traffic.mutex);
    auto sent = traffic.served[disk];
    traffic.served.clear();
    return sent;
}

} // namespace

// A drive that reports itself failing says so even when a later command
// times out: its verdict is asked first. A verdict that got no answer reads
// "Didn't answer", and a failing drive's score is capped as the judgement
// caps a drive failing now.
TEST(DriveReadPass, TheVerdictComesFirstAndSaysWhenItGotNoAnswer)
{
    const auto machine = readPassMachineWith({
        {"disk10", {{"thresholdExceeded", true}, {"failures", {{"readData", "timeout"}}}}},
        {"disk6", {{"failures", {{"returnStatus", "timeout"}}}}},
    });
    const auto summaries = DriveReadPass(services(machine)).readDriveSummaries({}, true);

    const auto& failing = summaryNamed(summaries, "disk10");
    EXPECT_EQ(smartRow(failing), "Failing");
    EXPECT_EQ(failing.smartStatus, DriveKit::SMARTStatus::failing);
    EXPECT_EQ(failing.tier, Tier::failing);
    EXPECT_EQ(failing.title, "This drive needs attention.");
    EXPECT_EQ(failing.line, failingItself);

    const auto& silent = summaryNamed(summaries, "disk6");
    EXPECT_EQ(smartRow(silent), "Didn't answer");
    EXPECT_EQ(silent.smartStatus, DriveKit::SMARTStatus::notSupported);
    EXPECT_EQ(silent.tier, Tier::limited) << "after a time-out the drive is sent nothing more";
    EXPECT_EQ(silent.line, "The drive didn't answer when Pelloran asked for its health data." + tracksErrors);

    // A drive read whole that says it is failing: its score no better than the judgement's cap.
    const auto passed = readMachine("read-pass.json");
    const auto& selfReported = summaryNamed(passed, "disk7");
    ASSERT_TRUE(selfReported.score);
    EXPECT_LE(*selfReported.score, 20);

    DriveSummary scored;
    scored.tier = Tier::healthy;
    scored.score = 96;
    applyFailingStatus(scored);
    EXPECT_EQ(scored.score, 20);
    scored.score = 7;
    applyFailingStatus(scored);
    EXPECT_EQ(scored.score, 7) << "a lower score stays";
}

// A read nobody asked for does not wake a drive that has spun down: it asks
// the power mode only and keeps what the last read gave; without one, the
// drive is listed as asleep. A read the user asks for wakes it.
TEST(DriveReadPass, ASleepingDriveIsWokenOnlyByAReadSomeoneAskedFor)
{
    Traffic traffic;
    auto made = services(readPassMachineWith({{"disk6", {{"powerMode", "standby"}}}}));
    made.smart = std::make_shared<StandInClients>(made.smart, traffic, std::set<std::string>{});
    const DriveReadPass pass(made);
    DriveReadPass::Options periodic;
    periodic.wakeSleepingDrives = false;

    // Nothing was read before: listed as asleep, its status not asked.
    const auto first = pass.run({}, true, periodic);
    const auto& unread = summaryNamed(first.summaries, "disk6");
    EXPECT_EQ(unread.tier, Tier::limited);
    EXPECT_EQ(unread.line, "The drive is asleep, and Pelloran doesn't wake a drive to check it. Check now in the drive's "
                           "menu reads it at once." + tracksErrors);
    EXPECT_EQ(smartRow(unread), "Not asked: the drive is asleep");
    EXPECT_TRUE(first.unread.empty());
    EXPECT_EQ(sentTo(traffic, "disk6"), (std::vector<std::string>{"power mode"}));

    // Asked for: read whole, waking it.
    const auto asked = pass.run({}, true);
    EXPECT_EQ(summaryNamed(asked.summaries, "disk6").tier, Tier::failing);
    const auto sent = sentTo(traffic, "disk6");
    EXPECT_EQ(std::count(sent.begin(), sent.end(), "power mode"), 0) << "a read asked for does not ask first";
    EXPECT_EQ(sent.front(), "status") << "the verdict comes first";

    // The next timer's pass keeps what was read, and reads nothing more of it.
    periodic.previous = asked.summaries;
    const auto kept = pass.run({}, true, periodic);
    EXPECT_EQ(summaryNamed(kept.summaries, "disk6"), summaryNamed(asked.summaries, "disk6"));
    EXPECT_EQ(kept.unread, (std::vector<std::string>{summaryNamed(asked.summaries, "disk6").id}));
    EXPECT_EQ(sentTo(traffic, "disk6"), (std::vector<std::string>{"power mode"}));
    // The drives that are awake are read as ever.
    EXPECT_EQ(summaryNamed(kept.summaries, "disk10").tier, summaryNamed(asked.summaries, "disk10").tier);
}

// Only this very drive's summary is kept: the same name, size and USB key.
TEST(DriveReadPass, ThePreviousSummaryOfTheSameDrive)
{
    const auto drives = DriveKit::Discovery::allDrives(services(machineText(usbMachine(4294980001))).tree->snapshot());
    ASSERT_EQ(drives.size(), 1u);
    const auto& drive = drives[0];
    DriveSummary same;
    same.bsdName = drive.bsdName;
    same.capacityBytes = drive.sizeBytes;
    same.usbKey = usbKey(drive);
    auto otherSize = same;
    otherSize.capacityBytes += 512;
    auto otherName = same;
    otherName.bsdName = "disk7";
    auto otherPort = same;
    otherPort.usbKey = "1-" + std::to_string(drive.sizeBytes);
    const std::vector<DriveSummary> list{otherName, otherSize, otherPort, same};
    EXPECT_EQ(previousSummaryOf(drive, list), &list[3]);
    const std::vector<DriveSummary> others{otherName, otherSize, otherPort};
    EXPECT_EQ(previousSummaryOf(drive, others), nullptr);
    EXPECT_EQ(previousSummaryOf(drive, {}), nullptr);
}

namespace {

// An IDENTIFY page of the fixtures with another serial number (words 10-19,
// two characters a word, the first in the high byte), as inline hex text.
std::string identifyWithSerial(const std::string& fixture, const std::string& serial)
{
    auto page = Platform::HexPage::load(TestSupport::fixturePath("pages/ata/" + fixture));
    EXPECT_TRUE(page.ok());
    auto bytes = page.ok() ? page.value() : std::vector<std::uint8_t>(512, 0);
    const std::string padded = (serial + std::string(20, ' ')).substr(0, 20);
    for (std::size_t i = 0; i < 20; i += 2) {
        bytes[20 + i] = static_cast<std::uint8_t>(padded[i + 1]);
        bytes[20 + i + 1] = static_cast<std::uint8_t>(padded[i]);
    }
    std::string hex;
    for (const auto byte : bytes) {
        constexpr char digits[] = "0123456789abcdef";
        hex += digits[byte >> 4];
        hex += digits[byte & 0xF];
        hex += ' ';
    }
    return hex;
}

nlohmann::json sataAnswers(const std::string& identify)
{
    return {{"protocol", "ata"}, {"identify", identify}, {"data", "file:../pages/ata/ssd-data.hex"},
            {"thresholds", "file:../pages/ata/ssd-thresholds.hex"}};
}

std::string generalRow(const DriveSummary& summary, const std::string& key)
{
    const auto* row = DriveSummaryField::first(key, summary.insight.general);
    return row ? row->value : std::string("<none>");
}

} // namespace

// A disk read in place on Linux takes IDENTIFY on the same road: its id is
// its serial, so two disks of one model stay two, and a disk keeps its id
// (and with it its history and its place among the known drives) when the
// kernel names the disks the other way round.
TEST(DriveReadPass, ALinuxDiskIsKnownByItsSerial)
{
    const TestSupport::ScopedWording host(Support::Wording::host);
    const auto first = identifyWithSerial("ssd-identify.hex", "S6PNNS0T100001");
    const auto second = identifyWithSerial("ssd-identify.hex", "S6PNNS0T100002");
    const auto read = [](const std::string& sda, const std::string& sdb) {
        return DriveReadPass(hostWorkstation({{"sda", sataAnswers(sda)}, {"sdb", sataAnswers(sdb)}})).readDriveSummaries({}, true);
    };

    const auto twins = read(first, second);
    const auto& sda = summaryNamed(twins, "sda");
    const auto& sdb = summaryNamed(twins, "sdb");
    EXPECT_EQ(sda.id, "S6PNNS0T100001");
    EXPECT_EQ(sdb.id, "S6PNNS0T100002");
    EXPECT_EQ(sda.model, sdb.model) << "one model, two disks";
    EXPECT_NE(sda.knownKey(), sdb.knownKey());
    EXPECT_EQ(generalRow(sda, "Serial"), "S6PNNS0T100001");
    EXPECT_NE(generalRow(sda, "Firmware"), "<none>");

    const auto swapped = read(second, first);
    EXPECT_EQ(summaryNamed(swapped, "sdb").id, "S6PNNS0T100001") << "the id follows the disk, not its name";
    EXPECT_EQ(summaryNamed(swapped, "sda").id, "S6PNNS0T100002");
}

// The USB SATA enclosures of the workstation, on uas and on usb-storage, read
// live through the kernel's storage drivers: their health, their ids from
// IDENTIFY, and the kernel named as the road.
TEST(DriveReadPass, USBEnclosuresOnLinuxAreReadLiveThroughTheKernel)
{
    const TestSupport::ScopedWording host(Support::Wording::host);
    const auto summaries = DriveReadPass(hostWorkstation({
                                             {"sdg", sataAnswers(identifyWithSerial("ssd-identify.hex", "S5SSNF0R700123"))},
                                             {"sdh", {{"protocol", "ata"},
                                                      {"identify", "file:../pages/ata/hdd-identify.hex"},
                                                      {"data", "file:../pages/ata/hdd-data.hex"},
                                                      {"thresholds", "file:../pages/ata/hdd-thresholds.hex"}}},
                                         }))
                               .readDriveSummaries({}, true);
    for (const char* disk : {"sdg", "sdh"}) {
        const auto& usb = summaryNamed(summaries, disk);
        SCOPED_TRACE(disk);
        EXPECT_EQ(usb.kind, Kind::usb);
        EXPECT_NE(usb.tier, Tier::limited);
        EXPECT_TRUE(usb.liveUSBHealth);
        EXPECT_EQ(usb.readSource, "ATA SMART through the kernel's own USB storage driver, read live without unmounting anything.");
        EXPECT_NE(usb.id, usb.bsdName) << "an id from IDENTIFY";
        EXPECT_EQ(generalRow(usb, "Serial"), usb.id);
        EXPECT_EQ(smartRow(usb), "Verified");
        ASSERT_TRUE(usb.usbSignature);
        EXPECT_EQ(usb.knownKey(), "usb:" + *usb.usbSignature) << "a USB drive keeps the key of its USB signature";
    }
    EXPECT_EQ(summaryNamed(summaries, "sdg").id, "S5SSNF0R700123");
}
