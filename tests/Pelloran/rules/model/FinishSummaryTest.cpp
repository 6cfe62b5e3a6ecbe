/*
 * Drives and summaries are built by hand, sent through finishSummary, and the fields that come
 * back are checked: main volume, volume list, free space, USB identity, disks on top, RAID
 * sentence and cleaned texts. A fake file system answers by exact mount point with a different
 * pair of figures for each path, so a measured space also tells which path was asked. The helpers
 * mac() and linuxHost() pair that one fake with different mount conventions, and the same drive
 * can give different results under each. The last test calls applyVolumes by itself, which changes
 * a summary in place instead of returning one.
 */
#include "Pelloran/rules/model/FinishSummary.h"

#include "Platform/filesystem/FileSystemSpace.h"

#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <map>

using namespace Pelloran;
using DriveKit::Transport;
using Platform::MountConventions;

namespace {

// Free space by mount point: the volume's own figures.
class FakeFileSystems final : public Platform::FileSystemSpace {
public:
    explicit FakeFileSystems(std::map<std::string, FreeSpace> volumes) : volumes_(std::move(volumes)) {}
    // The lookup is by the exact path, with no search for a parent mount. A path missing from the
    // table, such as "/Users/shared", has no capacity at all.
    std::optional<VolumeCapacity> volumeCapacity(std::string_view path) const override
    {
        const auto found = volumes_.find(std::string(path));
        if (found == volumes_.end()) return std::nullopt;
        return VolumeCapacity{found->second.free, found->second.total};
    }
    // With no block counts to fall back on, a space seen in these tests can only have come from
    // volumeCapacity.
    std::optional<BlockCounts> blockCounts(std::string_view) const override { return std::nullopt; }

private:
    std::map<std::string, FreeSpace> volumes_;
};

// The fake is built on the first call and lives until the program ends, so a context made from it
// can be used anywhere in a test. Each path has its own figures; a new entry should keep that, or
// a space measured at the wrong path could go unnoticed.
const FakeFileSystems& fileSystems()
{
    static const FakeFileSystems shared({{"/Volumes/Backup", {100, 1000}},
                                         {"/Volumes/Work", {200, 2000}},
                                         {"/System/Volumes/Data", {300, 3000}},
                                         {"/", {400, 4000}},
                                         {"/media/alex/Photos", {500, 5000}}});
    return shared;
}

VolumeContext mac() { return VolumeContext{fileSystems(), MountConventions::mac()}; }
VolumeContext linuxHost() { return VolumeContext{fileSystems(), MountConventions::host()}; }

// The file system is "apfs" even for the volumes of Linux drives, so no expectation here rests on
// it. Tests that need alsoOnOtherDisks set it on the volume afterwards.
DriveKit::Volume finishedVolume(std::string bsdName, std::optional<std::string> name, std::optional<std::string> mountPoint,
                        std::vector<std::string> roles = {})
{
    return DriveKit::Volume{std::move(bsdName), std::move(name), std::move(mountPoint), std::string("apfs"), std::move(roles)};
}

// USB facts, RAID facts and the flags isRAIDMember and hostsBootVolume keep their defaults; a test
// that needs them sets them on the returned drive before finishing the summary.
DriveKit::Drive finishedDrive(Transport transport, std::vector<DriveKit::Volume> volumes)
{
    DriveKit::Drive d;
    d.bsdName = "disk4";
    d.model = "Samsung PSSD T7";
    d.sizeBytes = 1'000'204'886'016;
    d.transport = transport;
    d.volumes = std::move(volumes);
    return d;
}

// This is the state before finishing: only the disk name and the line are filled, so the other
// values a test reads were put there by the finishing step or by the test itself.
DriveSummary built(std::string line = "Nothing to do.")
{
    DriveSummary summary;
    summary.bsdName = "disk4";
    summary.line = std::move(line);
    return summary;
}

} // namespace

// The main volume is the first one that isn't a Time Machine volume, or the Time Machine volume if
// there is no other. In the first case "Backup" comes first and is listed first, yet mount point,
// name and space (200 of 2000) are those of "Work". A volume without a name is called by the last
// part of its mount point. For the startup volume "/" is the main volume, but neither it nor
// "/Users/shared" gets into the list.
TEST(FinishSummary, PrimaryVolumeAndVolumeList)
{
    struct Case {
        const char* name;
        std::vector<DriveKit::Volume> volumes;
        std::optional<std::string> mountPoint;
        std::optional<std::string> volumeName;
        std::vector<std::pair<std::string, bool>> listed; // name, Time Machine
        std::optional<FreeSpace> space;
    };
    const std::vector<Case> cases{
        {"Time Machine first",
         {finishedVolume("disk4s1", "Backup", "/Volumes/Backup", {"Backup"}), finishedVolume("disk4s2", "Work", "/Volumes/Work")},
         "/Volumes/Work", "Work", {{"Backup", true}, {"Work", false}}, FreeSpace{200, 2000}},
        {"only Time Machine", {finishedVolume("disk4s1", "Backup", "/Volumes/Backup", {"Backup"})}, "/Volumes/Backup", "Backup",
         {{"Backup", true}}, FreeSpace{100, 1000}},
        {"nothing mounted", {finishedVolume("disk4s1", "Work", std::nullopt)}, std::nullopt, std::nullopt, {}, std::nullopt},
        {"a volume without a name", {finishedVolume("disk4s1", std::nullopt, "/Volumes/Work")}, "/Volumes/Work", "Work",
         {{"Work", false}}, FreeSpace{200, 2000}},
        {"the startup volume", {finishedVolume("disk4s1", "System", "/"), finishedVolume("disk4s2", "Elsewhere", "/Users/shared")}, "/",
         "System", {}, FreeSpace{400, 4000}},
    };
    for (const auto& c : cases) {
        const auto summary = finishSummary(built(), finishedDrive(Transport::usb, c.volumes), mac());
        // The checks below read through the optional, so an empty one has to end the test here.
        ASSERT_TRUE(summary) << c.name;
        EXPECT_EQ(summary->mountPoint, c.mountPoint) << c.name;
        EXPECT_EQ(summary->volumeName, c.volumeName) << c.name;
        // Reduced to name and flag in list order, so one comparison covers the order, the names
        // and the Time Machine marks together.
        std::vector<std::pair<std::string, bool>> listed;
        for (const auto& info : summary->volumes) listed.emplace_back(info.name, info.isTimeMachine);
        EXPECT_EQ(listed, c.listed) << c.name;
        EXPECT_EQ(summary->space, c.space) << c.name;
        // Volumes that aren't mounted count as well: in the "nothing mounted" case the list is
        // empty and this is still true.
        EXPECT_EQ(summary->hasVolumes, true) << c.name;
    }
    const auto bare = finishSummary(built(), finishedDrive(Transport::other, {}), mac());
    EXPECT_EQ(bare->hasVolumes, false);
    // Without a summary to finish, nothing is returned, whatever the drive holds.
    EXPECT_FALSE(finishSummary(std::nullopt, finishedDrive(Transport::other, {}), mac()));
}

TEST(FinishSummary, TheStartupSSDIsMeasuredAtItsDataVolume)
{
    // Both volumes have figures of their own in the fake, 400 of 4000 at "/" and 200 of 2000 at
    // "/Volumes/Work". The 300 of 3000 expected below can therefore only come from
    // "/System/Volumes/Data", which isn't among the drive's volumes.
    const auto internal = finishedDrive(Transport::internalNVMe, {finishedVolume("disk4s1", "Macintosh HD", "/"),
                                                          finishedVolume("disk4s2", "Stuff", "/Volumes/Work")});
    const auto onMac = finishSummary(built(), internal, mac());
    EXPECT_EQ(onMac->space, (FreeSpace{300, 3000}));
    EXPECT_TRUE(onMac->volumes.empty());
    EXPECT_FALSE(onMac->modelHidden);

    // Linux: the internal NVMe SSD that holds "/" is measured there; another
    // internal NVMe drive by its own volumes.
    auto root = finishedDrive(Transport::internalNVMe, {finishedVolume("nvme0n1p2", std::nullopt, "/")});
    root.hostsBootVolume = true;
    EXPECT_EQ(finishSummary(built(), root, linuxHost())->space, (FreeSpace{400, 4000}));
    const auto second = finishedDrive(Transport::internalNVMe, {finishedVolume("nvme1n1p1", "Photos", "/media/alex/Photos")});
    const auto secondShown = finishSummary(built(), second, linuxHost());
    EXPECT_EQ(secondShown->space, (FreeSpace{500, 5000}));
    // Its volume is listed, as any Linux disk's; a Mac's internal SSD lists none.
    ASSERT_EQ(secondShown->volumes.size(), 1u);
    EXPECT_EQ(secondShown->volumes[0].mountPoint, "/media/alex/Photos");
    // Only the disk holding "/" is the computer's own on Linux; a Mac's is its internal SSD by kind.
    EXPECT_TRUE(finishSummary(built(), root, linuxHost())->systemDisk);
    EXPECT_FALSE(secondShown->systemDisk);
    // This holds although the Mac drive has a volume mounted at "/": under the Mac's conventions
    // that mount alone doesn't set the flag.
    EXPECT_FALSE(onMac->systemDisk);
}

// The key is the location and the size in decimal, joined by a hyphen. The signature is vendor and
// product as four upper-case hex digits each, then the size, so 0x0BDA keeps its leading zero as
// "0BDA".
TEST(FinishSummary, USBIdentity)
{
    auto d = finishedDrive(Transport::usb, {});
    d.sizeBytes = 4'000'787'030'016;
    DriveKit::USBInfo usb;
    usb.vendorID = 0x0BDA;
    usb.productID = 0x9210;
    usb.locationID = 17825792;
    usb.productName = "RTL9210";
    d.usb = usb;
    const auto summary = finishSummary(built(), d, mac());
    EXPECT_EQ(summary->usbKey, "17825792-4000787030016");
    EXPECT_EQ(summary->usbSignature, "0BDA:9210:4000787030016");
    EXPECT_EQ(summary->usbProductName, "RTL9210");
    EXPECT_EQ(summary->usbNVMeBridge, true);

    // The same drive with another vendor and product is no longer taken for an NVMe bridge, so
    // that answer follows the two ids and not the product name, which is still "RTL9210".
    d.usb->vendorID = 0x174C;
    d.usb->productID = 0x55AA;
    EXPECT_EQ(finishSummary(built(), d, mac())->usbNVMeBridge, false);

    d.usb.reset();
    const auto factless = finishSummary(built(), d, mac());
    EXPECT_EQ(factless->usbKey, "0-4000787030016");
    EXPECT_FALSE(factless->usbSignature || factless->usbProductName || factless->usbNVMeBridge);

    // The missing key here is due to the transport: the USB drive just above had no USB facts
    // either and still got one.
    const auto thunderbolt = finishSummary(built(), finishedDrive(Transport::externalNVMe, {}), mac());
    EXPECT_FALSE(thunderbolt->usbKey || thunderbolt->usbSignature);
}

TEST(FinishSummary, DisksOnTopAndHiddenModels)
{
    // On disk4, the volume disk4s1 adds nothing, disk5s1 and disk5s2 together add "disk5" once,
    // and "disk9" stands for itself. Being mounted doesn't matter, since disk9 comes only from an
    // unmounted volume. The RAID set adds its own disk, disk12. The expected order is that of
    // text, which puts "disk12" before "disk5".
    auto d = finishedDrive(Transport::usb, {finishedVolume("disk4s1", "EFI", std::nullopt), finishedVolume("disk5s1", "Work", "/Volumes/Work"),
                                    finishedVolume("disk5s2", "More", std::nullopt), finishedVolume("disk9", "Whole", std::nullopt)});
    d.raid = DriveKit::RAIDInfo{"Raid2TB", "Mirror", "Online", "Online", 2, std::string("disk12")};
    // The model is set on the drive, not on the summary, and an enclosure's generic name like this
    // one is what turns modelHidden on; "Samsung PSSD T7" leaves it off.
    d.model = "USB 3.0 Enclosure";
    const auto summary = finishSummary(built(), d, mac());
    EXPECT_EQ(summary->disksOnTop, (std::vector<std::string>{"disk12", "disk5", "disk9"}));
    EXPECT_TRUE(summary->modelHidden);
}

// On Linux a drive's partitions and the layers built on it alone are its own
// volumes; what sits on it is a layer it shares with other disks, and its RAID
// set's disk.
TEST(FinishSummary, DisksOnTopOfALinuxDrive)
{
    auto shared = finishedVolume("dm-4", "pool", "/srv/pool");
    shared.alsoOnOtherDisks = true; // a volume group over this disk and another
    auto array = finishedVolume("md0", "Array", "/srv/array");
    array.alsoOnOtherDisks = true;
    // The partitions, dm-1 and the whole disk "sda" aren't marked as shared, so they must stay out
    // of the result. The name md0 arrives twice, from the shared volume and from the RAID set
    // below, and has to appear once.
    auto d = finishedDrive(Transport::other, {finishedVolume("sda1", "EFI", "/boot/efi"), finishedVolume("sda2", std::nullopt, "/boot"),
                                      finishedVolume("dm-1", "root", "/"), shared, array, finishedVolume("sda", "whole", std::nullopt)});
    d.bsdName = "sda";
    d.raid = DriveKit::RAIDInfo{"array", "Mirror", "Online", "Online", 2, std::string("md0")};
    EXPECT_EQ(finishSummary(built(), d, linuxHost())->disksOnTop, (std::vector<std::string>{"dm-4", "md0"}));

    // The same volumes on a Mac follow the Mac's names ("disk5s1" lies on disk5).
    d.raid.reset();
    d.bsdName = "disk4";
    d.volumes = {finishedVolume("disk4s1", "EFI", std::nullopt), finishedVolume("disk5s1", "Work", "/Volumes/Work")};
    // The mark makes no difference to the name under the Mac's conventions: the result is the
    // whole disk "disk5", not "disk5s1".
    d.volumes[1].alsoOnOtherDisks = true;
    EXPECT_EQ(finishSummary(built(), d, mac())->disksOnTop, (std::vector<std::string>{"disk5"}));
}

// The sentence is put after the existing line with one space between them. Mirror, Stripe and
// Concat get wordings of their own, while another level, such as "RAID 5", is used as it is.
// Online, Degraded and OFFLINE come out in lower case; a status without a known wording keeps its
// spelling, which is why "rebuilding" and "Rebuilding" give different sentences.
TEST(FinishSummary, RAIDSentenceEndsTheLine)
{
    struct Case {
        const char* status;
        const char* level;
        std::int64_t members;
        std::string sentence;
    };
    const std::vector<Case> cases{
        {"Online", "Mirror", 2, "One of 2 drives in the Raid2TB mirror (RAID 1), which is online."},
        {"Degraded", "Mirror", 2, "One of 2 drives in the Raid2TB mirror (RAID 1), which is degraded."},
        {"OFFLINE", "Stripe", 3, "One of 3 drives in the Raid2TB RAID 0 stripe, which is offline."},
        {"failed", "Concat", 2, "One of 2 drives in the Raid2TB concatenated set, which is failed."},
        {"rebuilding", "RAID 5", 4, "One of 4 drives in the Raid2TB RAID 5, which is rebuilding."},
        {"Rebuilding", "Mirror", 2, "One of 2 drives in the Raid2TB mirror (RAID 1), which is Rebuilding."},
    };
    for (const auto& c : cases) {
        auto d = finishedDrive(Transport::usb, {});
        d.isRAIDMember = true;
        d.raid = DriveKit::RAIDInfo{"Raid2TB", c.level, c.status, "Online", c.members, std::nullopt};
        const auto summary = finishSummary(built("It has used 4% of its rated life."), d, mac());
        EXPECT_EQ(summary->line, "It has used 4% of its rated life. " + c.sentence) << c.status;
        EXPECT_EQ(summary->raid, d.raid);
    }
    // A member whose set could not be found gets no sentence.
    auto orphan = finishedDrive(Transport::usb, {});
    // The member flag is set but the RAID facts stay empty, and the sentence needs those facts.
    orphan.isRAIDMember = true;
    EXPECT_EQ(finishSummary(built("Nothing to do."), orphan, mac())->line, "Nothing to do.");
}

// What a drive, its enclosure and its volumes call themselves is shown as
// text everywhere (sidebar, pages, shared documents): a bell, an escape or a
// tab in it would be drawn as a glyph. Tabs and line breaks become spaces,
// the others are dropped; the id the drive is known by stays as it is.
TEST(FinishSummary, DeviceTextsLoseTheirControlCharacters)
{
    // The tab between the bell and "Disk" also ends the hex escape: C++ takes as many hex digits
    // as follow, so a "D" straight after \x07 would become part of the character. The bell is
    // dropped and the tab turns into a space, giving "Work Disk".
    auto d = finishedDrive(Transport::usb, {finishedVolume("disk4s1", std::string("Work\x07\tDisk"), "/Volumes/Work")});
    d.raid = DriveKit::RAIDInfo{"Raid\x1b[31m2TB", "Mirror", "Online", "Online", 2, std::nullopt};
    d.isRAIDMember = true;
    DriveKit::USBInfo usb;
    // The line break at the end becomes a space, which is then trimmed, so the result is "Bridge
    // 9210" with nothing after it.
    usb.productName = "Bridge\x1b\x07 9210\n";
    d.usb = usb;
    DriveSummary summary = built("Nothing to do.");
    summary.id = "S5\x07X";
    // Only the escape character itself goes. The printable rest of a colour sequence stays, which
    // is why "[0m" is still in the expected name.
    summary.name = "Fast\x07 SSD\x1b[0m\tPro";
    summary.model = "\tSamsung\x07 T7\x7f";
    // A vertical tab counts as a break and becomes a space next to the one already there. Both are
    // kept, so runs of spaces inside a text aren't joined.
    summary.link = "USB\x0b 10 Gb/s";
    summary.insight.general.push_back(DriveSummary::Field{"Firmware", "1B\x07Q\x1b", {}, std::string("Firmware")});
    // U+0085 lies outside ASCII and is dropped rather than replaced: one space is left between
    // "T7" and "Shield", the one that was already there.
    summary.healthLog.push_back(DriveSummary::Field{"Model", "T7\u0085 Shield", {}, std::nullopt});
    const auto finished = finishSummary(summary, d, mac());
    ASSERT_TRUE(finished);
    EXPECT_EQ(finished->name, "Fast SSD[0m Pro");
    EXPECT_EQ(finished->model, "Samsung T7");
    EXPECT_EQ(finished->link, "USB  10 Gb/s");
    EXPECT_EQ(finished->volumeName, "Work Disk");
    ASSERT_EQ(finished->volumes.size(), 1u);
    EXPECT_EQ(finished->volumes[0].name, "Work Disk");
    EXPECT_EQ(finished->usbProductName, "Bridge 9210");
    ASSERT_TRUE(finished->raid);
    EXPECT_EQ(finished->raid->setName, "Raid[31m2TB");
    // The set name has to be clean inside the RAID sentence too, not just in the raid field.
    EXPECT_NE(finished->line.find("Raid[31m2TB"), std::string::npos) << finished->line;
    EXPECT_EQ(finished->insight.general.back().value, "1BQ");
    EXPECT_EQ(finished->healthLog.back().value, "T7 Shield");
    EXPECT_EQ(finished->id, "S5\x07X") << "the id is a key, never shown";
}

// Free space is measured again on every refresh through the volume step alone: its names are plain too.
TEST(FinishSummary, TheVolumeStepAloneGivesPlainNames)
{
    const auto d = finishedDrive(Transport::usb, {finishedVolume("disk4s1", std::string("Wo\x07rk\x1b[1m\tDisk"), "/Volumes/Work")});
    DriveSummary summary = built();
    // This step edits the summary it is given and must clean the names itself, because no
    // finishSummary runs after it here.
    applyVolumes(summary, d, mac());
    EXPECT_EQ(summary.volumeName, "Work[1m Disk");
    ASSERT_EQ(summary.volumes.size(), 1u);
    EXPECT_EQ(summary.volumes[0].name, "Work[1m Disk");
}
