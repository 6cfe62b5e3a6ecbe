#include "DriveKit/discovery/Discovery.h"
#include "DriveKit/discovery/DriveNameCheck.h"
#include "DriveKit/discovery/DriveNaming.h"
#include "Platform/devicetree/HostBlockLayout.h"
#include "Platform/devicetree/HostDeviceTree.h"
#include "Platform/devicetree/MountTable.h"
#include "Platform/devicetree/SysfsValues.h"

#include "TestSupport/TestSupport.h"
#include "TestSupport/WorkstationFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

using namespace DriveKit;

namespace {

Platform::HostDeviceTree::Roots workstation(std::optional<std::string> currentDirectory = "/media/alex/Photos/2024")
{
    return TestSupport::workstationRoots(std::move(currentDirectory));
}

// The workstation's mount table without its lines for "/", as a chroot sees
// it, in a folder of its own.
std::filesystem::path mountsWithoutRoot(const TestSupport::TemporaryFolder& folder)
{
    const auto text = Platform::SysfsValues::readFile(
        TestSupport::fixturePath("sysfs/workstation/proc/self/mountinfo"), 1u << 20);
    std::string kept;
    std::size_t at = 0;
    while (text && at < text->size()) {
        const auto end = text->find('\n', at);
        const auto line = text->substr(at, end == std::string::npos ? std::string::npos : end - at + 1);
        at = end == std::string::npos ? text->size() : end + 1;
        if (line.find(" / / ") == std::string::npos) kept += line;
    }
    const auto path = folder / "mountinfo";
    TestSupport::writeFile(path, kept);
    return path;
}

std::map<std::string, Drive> byName(const std::vector<Drive>& drives)
{
    std::map<std::string, Drive> found;
    for (const auto& drive : drives) found.emplace(drive.bsdName, drive);
    return found;
}

std::vector<std::string> volumeNames(const Drive& drive)
{
    std::vector<std::string> names;
    for (const auto& volume : drive.volumes) names.push_back(volume.bsdName);
    return names;
}

} // namespace

TEST(HostDiscovery, ListsThePhysicalDisksInOrder)
{
    const Platform::HostDeviceTree tree(workstation());
    const auto drives = Discovery(tree).allDrives();
    std::vector<std::string> names;
    for (const auto& drive : drives) names.push_back(drive.bsdName);
    // Not: loop0, zram0 (virtual), sr0 (optical), sdd (reader without a card),
    // nvme0c0n1 (hidden path), dm-0…2 and md0 (layers), mmcblk1boot0,
    // mmcblk1boot1 and mmcblk1rpmb (areas of the eMMC mmcblk1).
    EXPECT_EQ(names, (std::vector<std::string>{"mmcblk0", "mmcblk1", "nvme0n1", "nvme1n1", "nvme2n1", "nvme3n1", "sda",
                                               "sdb", "sdc", "sde", "sdf", "sdg", "sdh"}));
}

TEST(HostDiscovery, DescribesEachKindOfDisk)
{
    const Platform::HostDeviceTree tree(workstation());
    const auto drives = byName(Discovery(tree).allDrives());
    const auto conventions = Platform::MountConventions::host();

    const auto& internal = drives.at("nvme0n1");
    EXPECT_EQ(internal.transport, Transport::internalNVMe);
    EXPECT_EQ(internal.model, "Example NVMe SSD 1TB");
    EXPECT_EQ(internal.sizeBytes, 1953525168LL * 512);
    EXPECT_EQ(internal.isSolidState, true);
    EXPECT_EQ(internal.blockSize, 512);
    ASSERT_TRUE(internal.link.has_value());
    EXPECT_EQ(internal.link->current, "PCIe 3.0 \u00D74");
    EXPECT_EQ(internal.link->capable, "PCIe 4.0 \u00D74");
    EXPECT_EQ(volumeNames(internal), (std::vector<std::string>{"nvme0n1p1", "nvme0n1p2", "dm-1"}));
    EXPECT_TRUE(internal.hostsBootVolume) << "/ lies on LVM inside LUKS on the third partition";

    const auto& thunderbolt = drives.at("nvme1n1");
    EXPECT_EQ(thunderbolt.transport, Transport::externalNVMe);
    ASSERT_TRUE(thunderbolt.link.has_value());
    EXPECT_EQ(thunderbolt.link->current, "PCIe 3.0 \u00D74");
    EXPECT_EQ(thunderbolt.link->ceilingMBps, 2800) << "a Thunderbolt 3 router caps the tunnel";
    ASSERT_EQ(thunderbolt.volumes.size(), 1u);
    EXPECT_EQ(thunderbolt.volumes[0].name, "Scratch Disk");
    EXPECT_EQ(thunderbolt.volumes[0].mountPoint, "/mnt/scratch");
    EXPECT_EQ(thunderbolt.volumes[0].fileSystem, "ext4");

    const auto& ssd = drives.at("sda");
    EXPECT_EQ(ssd.transport, Transport::other);
    EXPECT_EQ(ssd.model, "Samsung SSD 870 EVO 1TB") << "the full ATA model, not the SCSI layer's 16 characters";
    EXPECT_EQ(ssd.isSolidState, true);
    const auto& disk = drives.at("sdb");
    EXPECT_EQ(disk.isSolidState, false) << "the drive reports 5400 rpm";
    for (const auto* member : {&ssd, &disk}) {
        EXPECT_TRUE(member->isRAIDMember);
        ASSERT_TRUE(member->raid.has_value());
        EXPECT_EQ(member->raid->setName, "array");
        EXPECT_EQ(member->raid->level, "Mirror");
        EXPECT_EQ(member->raid->levelText(), "RAID 1 mirror");
        EXPECT_EQ(member->raid->status, "Online");
        EXPECT_EQ(member->raid->memberStatus, "Online");
        EXPECT_EQ(member->raid->memberCount, 2);
        EXPECT_EQ(member->raid->setBSDName, "md0");
        EXPECT_EQ(volumeNames(*member), (std::vector<std::string>{"md0"}));
    }

    const auto& usb = drives.at("sdc");
    EXPECT_EQ(usb.transport, Transport::usb);
    EXPECT_FALSE(usb.isSolidState.has_value()) << "a USB bridge's rotation rate is not trusted";
    ASSERT_TRUE(usb.usb.has_value());
    EXPECT_EQ(usb.usb->vendorID, 0x174C);
    EXPECT_EQ(usb.usb->productID, 0x2362);
    EXPECT_EQ(usb.usb->bridge().kind, Bridge::Kind::nvme);
    EXPECT_EQ(usb.usb->locationID, 0x0002'0104'0000'0000);
    EXPECT_EQ(usb.usb->vendorName, "Example Storage Co");
    EXPECT_NE(usb.usb->registryID, 0u);
    ASSERT_TRUE(usb.link.has_value());
    EXPECT_EQ(usb.link->current, "USB 10\u00A0Gb/s");
    EXPECT_EQ(volumeNames(usb), (std::vector<std::string>{"sdc1", "sdc2"}));
    EXPECT_EQ(usb.volumes[0].mountPoint, "/media/alex/Photos") << "the whole file system's mount, not a bind of a folder";
    EXPECT_EQ(usb.volumes[1].name, "backup");
    EXPECT_FALSE(usb.volumes[1].mountPoint.has_value());
    EXPECT_TRUE(usb.hostsCurrentDirectory);
    EXPECT_EQ(captureBlockers(usb), (std::vector<std::string>{"it holds the folder you are working in"}));

    // The SATA enclosures, one on uas, one on usb-storage: USB drives behind SATA bridges.
    const auto& enclosure = drives.at("sdg");
    EXPECT_EQ(enclosure.transport, Transport::usb);
    EXPECT_EQ(enclosure.model, "Samsung SSD 870 QVO 2TB") << "the drive's own model, from the bridge's page 89h";
    ASSERT_TRUE(enclosure.usb.has_value());
    EXPECT_EQ(enclosure.usb->bridge().kind, Bridge::Kind::sata);
    EXPECT_EQ(enclosure.usb->locationID, 0x0004'0100'0000'0000);
    const auto& dock = drives.at("sdh");
    EXPECT_EQ(dock.transport, Transport::usb);
    ASSERT_TRUE(dock.usb.has_value());
    EXPECT_EQ(dock.usb->bridge().kind, Bridge::Kind::sata);
    EXPECT_EQ(dock.usb->bridge().chip, "JMS578");
    EXPECT_EQ(volumeNames(dock), (std::vector<std::string>{"sdh1"}));
    EXPECT_EQ(dock.volumes[0].name, "Archive");

    const auto& card = drives.at("mmcblk0");
    EXPECT_EQ(card.transport, Transport::sdCard);
    EXPECT_FALSE(card.link.has_value());
    EXPECT_EQ(displayName(card, conventions).name, "CAMERA");
}

// Which disks sit inside the computer (not removable), and which volumes lie
// on the drive alone: its partitions, the layers built on it alone, a file
// system on the whole disk, but not a RAID set built with another disk.
TEST(HostDiscovery, InternalDisksAndTheirOwnVolumes)
{
    const auto drives = byName(Discovery(Platform::HostDeviceTree(workstation())).allDrives());
    struct Case {
        const char* drive;
        bool internal;
        std::map<std::string, bool> alsoOnOtherDisks; // volume → lies on other disks too
    };
    const Case cases[] = {
        {"nvme0n1", true, {{"nvme0n1p1", false}, {"nvme0n1p2", false}, {"dm-1", false}}},
        {"nvme3n1", true, {{"nvme3n1", false}}},
        {"sda", true, {{"md0", true}}},
        {"mmcblk1", true, {{"mmcblk1p1", false}}},
        {"sde", true, {{"sde", false}}},
        {"sdc", false, {{"sdc1", false}, {"sdc2", false}}},
        {"sdf", false, {{"sdf1", false}}},
        {"mmcblk0", false, {{"mmcblk0p1", false}}}, // a card in a built-in reader is removable
        {"nvme1n1", false, {{"nvme1n1p1", false}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.drive);
        const auto& drive = drives.at(c.drive);
        EXPECT_EQ(drive.isInternal, c.internal);
        std::map<std::string, bool> found;
        for (const auto& volume : drive.volumes) found[volume.bsdName] = volume.alsoOnOtherDisks;
        EXPECT_EQ(found, c.alsoOnOtherDisks);
    }
    // The second internal SSD carries its file system on the whole disk.
    const auto& whole = drives.at("nvme3n1");
    EXPECT_EQ(whole.transport, Transport::internalNVMe);
    ASSERT_EQ(whole.volumes.size(), 1u);
    EXPECT_EQ(whole.volumes[0].name, "data");
    EXPECT_EQ(whole.volumes[0].mountPoint, "/mnt/data");
    EXPECT_FALSE(whole.hostsBootVolume);
}

TEST(HostDiscovery, TheRunningSystemBlocksCapture)
{
    const Platform::HostDeviceTree tree(workstation("/srv/array/work"));
    const auto drives = byName(Discovery(tree).allDrives());

    const auto& internal = drives.at("nvme0n1");
    EXPECT_EQ(internal.heldSystemFolders, (std::vector<std::string>{"/boot"})) << "/boot/efi counts as /boot";
    EXPECT_TRUE(internal.holdsActiveSwap) << "swap on LVM inside LUKS";
    EXPECT_EQ(internal.stackedLayers, (std::vector<std::string>{"dm-0"}));
    EXPECT_EQ(captureBlockers(internal),
              (std::vector<std::string>{"not a USB drive", "it holds the startup volume",
                                        "it holds /boot, which the system is using",
                                        "it holds swap space the system is using",
                                        "storage the system is using is built on it (encryption, LVM or RAID)"}));

    // A swap file on the mirror puts active swap on both members.
    for (const char* name : {"sda", "sdb"}) {
        const auto& member = drives.at(name);
        EXPECT_TRUE(member.holdsActiveSwap) << name;
        EXPECT_TRUE(member.hostsCurrentDirectory) << name;
        EXPECT_EQ(member.stackedLayers, (std::vector<std::string>{"md0"})) << name;
    }
    EXPECT_FALSE(drives.at("sdc").hostsCurrentDirectory);
    EXPECT_TRUE(captureBlockers(drives.at("sdc")).empty());
}

TEST(HostDiscovery, EachTunnelRunsThroughItsOwnThunderboltHost)
{
    // Two host interfaces on bus 0; the kernel links root port 00:07.0 to the
    // first, behind a Thunderbolt 3 router, and 00:07.2 to the second, behind
    // a USB4 router.
    const auto drives = byName(Discovery(Platform::HostDeviceTree(workstation())).allDrives());
    struct Case {
        const char* drive;
        std::int64_t ceilingMBps;
    };
    for (const auto& c : {Case{"nvme1n1", 2800}, Case{"nvme2n1", 3800}}) {
        const auto& drive = drives.at(c.drive);
        EXPECT_EQ(drive.transport, Transport::externalNVMe) << c.drive;
        ASSERT_TRUE(drive.link.has_value()) << c.drive;
        EXPECT_EQ(drive.link->ceilingMBps, c.ceilingMBps) << c.drive;
    }
}

TEST(HostDiscovery, OnlyTheSystemFoldersThemselvesAreTheSystems)
{
    const auto drives = byName(Discovery(Platform::HostDeviceTree(workstation("/tmp"))).allDrives());
    // A stick mounted inside a home folder holds no part of /home.
    const auto& stick = drives.at("sdf");
    EXPECT_TRUE(stick.heldSystemFolders.empty());
    EXPECT_TRUE(captureBlockers(stick).empty());
    EXPECT_EQ(stick.volumes.at(0).mountPoint, "/home/alex/usb");
    // /boot and the EFI system partition mounted inside it count as /boot.
    EXPECT_EQ(drives.at("nvme0n1").heldSystemFolders, (std::vector<std::string>{"/boot"}));
}

// A USB drive the system runs from (here a stick holding /var, where the
// system keeps its logs, spool and package records) is never taken over:
// the hand-over would give raw access to the system's files.
TEST(HostDiscovery, AUSBDriveHoldingASystemFileSystemIsNeverTaken)
{
    TestSupport::TemporaryFolder folder;
    auto roots = workstation("/tmp");
    const auto table = Platform::SysfsValues::readFile(TestSupport::fixturePath("sysfs/workstation/proc/self/mountinfo"), 1u << 20);
    ASSERT_TRUE(table);
    roots.mountInfo = folder / "mountinfo";
    TestSupport::writeFile(roots.mountInfo, *table + "35 22 8:81 / /var rw,relatime shared:14 - ext4 /dev/sdf1 rw\n");
    const auto drives = byName(Discovery(Platform::HostDeviceTree(roots)).allDrives());
    const auto& stick = drives.at("sdf");
    EXPECT_EQ(stick.transport, Transport::usb);
    EXPECT_EQ(stick.heldSystemFolders, (std::vector<std::string>{"/var"}));
    EXPECT_EQ(captureBlockers(stick), (std::vector<std::string>{"it holds /var, which the system is using"}));
}

TEST(HostDiscovery, TheRootFolderIsFoundWithoutAMountEntryForIt)
{
    // A chroot (or a container) has no mount table line for "/": the device
    // of the folder itself tells where it lies.
    TestSupport::TemporaryFolder folder;
    auto roots = workstation("/home/alex");
    roots.mountInfo = mountsWithoutRoot(folder);
    const std::map<std::string, Platform::HostBlockLayout::DeviceNumber> devices{
        {"/", {253, 1}}, {"/home", {253, 1}}, {"/home/alex", {253, 1}}, {"/usr", {253, 1}},
        {"/boot", {259, 2}}, {"/boot/efi", {259, 1}}};
    roots.deviceOf = [&](const std::string& path) -> std::optional<Platform::HostBlockLayout::DeviceNumber> {
        const auto found = devices.find(path);
        if (found == devices.end()) return std::nullopt;
        return found->second;
    };
    const Platform::HostDeviceTree tree(roots);
    const auto drives = byName(Discovery(tree).allDrives());
    const auto& internal = drives.at("nvme0n1");
    EXPECT_TRUE(internal.hostsBootVolume) << "/ lies on LVM inside LUKS on the third partition";
    EXPECT_EQ(internal.heldSystemFolders, (std::vector<std::string>{"/boot"}));
    EXPECT_EQ(tree.snapshot().fileSystem().currentDirectoryFrom, "/dev/dm-1");
    for (const auto& [name, drive] : drives) {
        EXPECT_EQ(drive.hostsBootVolume, name == "nvme0n1") << name;
    }

    // Without the folders' devices either, nothing claims "/" (and nothing crashes).
    roots.deviceOf = nullptr;
    EXPECT_FALSE(byName(Discovery(Platform::HostDeviceTree(roots)).allDrives()).at("nvme0n1").hostsBootVolume);

    // A device number that is no block device (an overlay, btrfs) falls back to the mount table.
    auto overlay = workstation("/mnt/odd dir/x");
    overlay.deviceOf = [](const std::string&) { return Platform::HostBlockLayout::DeviceNumber{0, 45}; };
    const auto fallback = byName(Discovery(Platform::HostDeviceTree(overlay)).allDrives());
    EXPECT_TRUE(fallback.at("nvme0n1").hostsBootVolume);
    EXPECT_EQ(Platform::HostDeviceTree(overlay).snapshot().fileSystem().currentDirectoryFrom, "/dev/sde")
        << "btrfs: the mount's /dev source names the disk";
}

TEST(HostDiscovery, FoldersOnANetworkFileSystemAreNotLookedAt)
{
    // /home from a file server that may not answer: looking at a folder there
    // could wait for as long as the server is away, and it lies on no disk here.
    TestSupport::TemporaryFolder folder;
    auto roots = workstation("/home/alex/src");
    auto text = Platform::SysfsValues::readFile(roots.mountInfo, 1u << 20).value_or("");
    text += "40 22 0:50 / /home rw,relatime shared:20 - nfs4 files:/export/home rw\n";
    roots.mountInfo = folder / "mountinfo";
    TestSupport::writeFile(roots.mountInfo, text);
    std::set<std::string> asked;
    roots.deviceOf = [&](const std::string& path) -> std::optional<Platform::HostBlockLayout::DeviceNumber> {
        asked.insert(path);
        return std::nullopt;
    };
    const Platform::HostDeviceTree tree(roots);
    const auto snapshot = tree.snapshot();
    EXPECT_FALSE(asked.contains("/home"));
    EXPECT_FALSE(asked.contains("/home/alex/src"));
    EXPECT_TRUE(asked.contains("/")) << "folders on disks are still looked at";
    EXPECT_EQ(snapshot.fileSystem().currentDirectoryFrom, "files:/export/home");
    for (const auto& drive : Discovery::allDrives(snapshot)) {
        EXPECT_EQ(std::find(drive.heldSystemFolders.begin(), drive.heldSystemFolders.end(), "/home"),
                  drive.heldSystemFolders.end())
            << drive.bsdName;
    }
}

TEST(HostDiscovery, TheWorkingFolderIsFoundThroughABindMount)
{
    // /srv/dcim-bind is a folder of the Photos volume (sdc1) mounted a second time.
    const auto drives = byName(Discovery(Platform::HostDeviceTree(workstation("/srv/dcim-bind/2024"))).allDrives());
    EXPECT_TRUE(drives.at("sdc").hostsCurrentDirectory);
    EXPECT_EQ(captureBlockers(drives.at("sdc")), (std::vector<std::string>{"it holds the folder you are working in"}));
    for (const char* other : {"nvme1n1", "sdf", "mmcblk0"}) EXPECT_FALSE(drives.at(other).hostsCurrentDirectory) << other;
}

TEST(HostDiscovery, DamagedAttributesLeaveFactsOut)
{
    const Platform::HostDeviceTree tree(workstation());
    const auto drive = Discovery(tree).drive("sde");
    ASSERT_TRUE(drive.has_value());
    EXPECT_EQ(drive->sizeBytes, 0) << "size \"12x34\" is no number";
    EXPECT_FALSE(drive->blockSize.has_value());
    EXPECT_FALSE(drive->isSolidState.has_value()) << "a truncated rotation-rate page says nothing";
    EXPECT_EQ(drive->model, "Unknown drive") << "an IDENTIFY page whose checksum fails gives no model";
    EXPECT_EQ(drive->transport, Transport::other);
    ASSERT_EQ(drive->volumes.size(), 1u);
    EXPECT_EQ(drive->volumes[0].mountPoint, "/mnt/odd dir") << "found by its /dev source; the escape undone";
    EXPECT_EQ(drive->volumes[0].name, "\xEF\xBF\xBDodd name") << "invalid UTF-8 replaced, a line break made a space";
}

TEST(HostDiscovery, MissingSourcesGiveNoDrivesAndNoCrash)
{
    TestSupport::TemporaryFolder empty;
    Platform::HostDeviceTree::Roots roots;
    roots.sys = empty / "sys";
    roots.mountInfo = empty / "mountinfo";
    roots.swaps = empty / "swaps";
    roots.udevData = empty / "udev";
    roots.currentDirectory = "/";
    const Platform::HostDeviceTree tree(roots);
    EXPECT_TRUE(Discovery(tree).allDrives().empty());

    // Without the udev database and the mount table a disk is still listed, with fewer facts.
    auto bare = workstation();
    bare.udevData = empty / "udev";
    bare.mountInfo = empty / "mountinfo";
    bare.swaps = empty / "swaps";
    const auto drives = byName(Discovery(Platform::HostDeviceTree(bare)).allDrives());
    ASSERT_TRUE(drives.contains("sdc"));
    EXPECT_TRUE(drives.at("sdc").volumes.empty());
    EXPECT_FALSE(drives.at("nvme0n1").hostsBootVolume);
    EXPECT_EQ(drives.at("sda").raid->setName, "RAID set") << "no udev record names the array";
}

TEST(HostDiscovery, EntryIDsAreStableBetweenReadings)
{
    const Platform::HostDeviceTree tree(workstation());
    const auto first = tree.snapshot();
    const auto second = tree.snapshot();
    ASSERT_EQ(first.entries().size(), second.entries().size());
    for (std::size_t i = 0; i < first.entries().size(); ++i) {
        EXPECT_EQ(first.entries()[i].id, second.entries()[i].id);
    }
    EXPECT_EQ(Discovery::drive(first, "sdc")->usb->registryID, Discovery::drive(second, "sdc")->usb->registryID);
}

namespace {

// The disks a block device of this machine lies on: itself, the disk of a
// partition, or the disks below a layer (device-mapper, md), read from sysfs.
void disksBelow(const std::string& name, std::set<std::string>& found, int depth = 0)
{
    const std::filesystem::path folder = "/sys/class/block/" + name;
    std::error_code error;
    if (depth > 16 || !std::filesystem::exists(folder, error)) return;
    if (std::filesystem::exists(folder / "partition", error)) {
        disksBelow(std::filesystem::canonical(folder, error).parent_path().filename().string(), found, depth + 1);
        return;
    }
    bool layered = false;
    for (const auto& slave : std::filesystem::directory_iterator(folder / "slaves", error)) {
        layered = true;
        disksBelow(slave.path().filename().string(), found, depth + 1);
    }
    if (!layered) found.insert(name);
}

} // namespace

// Runs discovery on the machine the tests run on. It reads only sysfs and
// /proc, never a device.
TEST(HostDiscovery, ThisMachine)
{
    const Platform::HostDeviceTree tree;
    const auto drives = Discovery(tree).allDrives();
    EXPECT_TRUE(std::is_sorted(drives.begin(), drives.end(),
                               [](const Drive& a, const Drive& b) { return Discovery::bsdNameLess(a.bsdName, b.bsdName); }));
    for (const auto& drive : drives) {
        EXPECT_TRUE(DriveNameCheck::isWellFormed(drive.bsdName)) << drive.bsdName;
        EXPECT_GE(drive.sizeBytes, 0);
    }

    // Which block device holds "/": the device number of "/" itself (stat),
    // else that of the mount table's root entry, looked up in sysfs; a mount
    // of a file system without a block device number (btrfs) by its source.
    // A chroot or a container may have no mount table entry for "/" at all.
    const auto mounts =
        Platform::MountTable::parse(Platform::SysfsValues::readFile("/proc/self/mountinfo", 8u << 20).value_or(""));
    const Platform::MountTable::Mount* root = nullptr;
    for (const auto& mount : mounts.mounts()) {
        if (mount.mountPoint == "/") root = &mount;
    }
    std::string how = "no device found";
    std::set<std::string> disks;
    std::error_code error;
    const auto byNumber = [&](unsigned major, unsigned minor) {
        const auto device = std::filesystem::canonical(
            "/sys/dev/block/" + std::to_string(major) + ":" + std::to_string(minor), error);
        if (!error) disksBelow(device.filename().string(), disks);
    };
    if (const auto own = Platform::HostBlockLayout::statDevice("/")) {
        byNumber(own->first, own->second);
        how = "stat gives " + std::to_string(own->first) + ":" + std::to_string(own->second);
    }
    if (disks.empty() && root) {
        byNumber(root->major, root->minor);
        if (disks.empty() && root->source.starts_with("/dev/")) {
            const auto device = std::filesystem::canonical(root->source, error);
            if (!error) disksBelow(device.filename().string(), disks);
        }
        how += "; the root mount is " + root->fileSystem + " from " + root->source;
    }

    std::vector<const Drive*> holders;
    for (const auto& drive : drives) {
        if (disks.contains(drive.bsdName)) holders.push_back(&drive);
    }
    if (holders.empty()) {
        // "/" is not on a disk discovery lists: an overlay or network file
        // system in a container, or a loop device of a live system. Then no
        // drive may claim the startup volume, and there is nothing to block.
        for (const auto& drive : drives) {
            EXPECT_FALSE(drive.hostsBootVolume) << drive.bsdName << " claims / (" << how << ")";
        }
        return;
    }
    for (const auto* drive : holders) {
        EXPECT_TRUE(drive->hostsBootVolume) << drive->bsdName << " (" << how << ")";
        const auto reasons = captureBlockers(*drive);
        EXPECT_NE(std::find(reasons.begin(), reasons.end(), "it holds the startup volume"), reasons.end())
            << drive->bsdName;
    }
}
