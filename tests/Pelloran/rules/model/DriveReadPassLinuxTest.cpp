#include "Pelloran/rules/model/DriveReadPass.h"

#include "Platform/devicetree/HostDeviceTree.h"
#include "Platform/filesystem/FileSystemSpace.h"
#include "Platform/smart/BlockStatistics.h"
#include "Platform/smart/HexPage.h"
#include "Platform/smart/SimulatedSMARTClients.h"
#include "TestSupport/WorkstationFixture.h"

#include "ReadPassMachines.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace Pelloran;
using namespace ReadPassMachines;

using Kind = DriveSummary::Kind;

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
