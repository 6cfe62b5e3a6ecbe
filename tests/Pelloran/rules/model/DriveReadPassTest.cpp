#include "Pelloran/rules/model/DriveReadPass.h"

#include "DriveKit/discovery/Discovery.h"
#include "Platform/devicetree/DeviceTree.h"

#include "ReadPassMachines.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <mutex>

using namespace Pelloran;
using namespace ReadPassMachines;

using Kind = DriveSummary::Kind;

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

// The disk that holds the volume the Mac started from is the computer's own
// whatever its kind: on these machines the internal SSD's health read fails,
// so it is listed limited, as kind other, and is still the disk the widget
// features, the Swap page charts and the command-line front never calls away.
TEST(DriveReadPass, TheDiskTheMacStartedFromIsItsOwnWhateverItsKind)
{
    for (const std::string machine : {"usb-hand-over.json", "usb-scan.json", "remount.json", "macbook-external.json"}) {
        SCOPED_TRACE(machine);
        const auto drives = readMachine(machine);
        ASSERT_FALSE(drives.empty());
        const auto& own = summaryNamed(drives, "disk0");
        EXPECT_TRUE(own.hostsBootVolume);
        EXPECT_TRUE(own.isSystemDisk());
        EXPECT_EQ(drives.front().bsdName, "disk0") << "the computer's own disk comes first";
        for (const auto& drive : drives) {
            if (drive.bsdName != "disk0") {
                EXPECT_FALSE(drive.isSystemDisk()) << drive.bsdName;
            }
        }
    }
    EXPECT_EQ(summaryNamed(readMachine("usb-hand-over.json"), "disk0").kind, Kind::other) << "read limited";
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
