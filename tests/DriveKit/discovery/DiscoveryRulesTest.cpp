/*
 * Checks how Discovery turns a device tree snapshot into drive records: which entries count as
 * drives, how transport, link, model, size and volumes are derived, and in what order the drives
 * come out. Each test builds a small tree in memory with the helpers from TreeBuilder.h, hands the
 * snapshot to Discovery and compares fields of the resulting records. Most use the static
 * functions; the last test goes through a SimulatedDeviceTree and a Discovery object. Each test
 * builds its own tree, so they can run in any order.
 */
#include "DriveKit/discovery/Discovery.h"

#include "Platform/devicetree/SimulatedDeviceTree.h"
#include "TreeBuilder.h"

#include <gtest/gtest.h>

using namespace DriveKit;
using namespace DiscoveryTesting;

namespace {

// Keeps the order of the drives, so comparing its result with a list checks both which drives were
// chosen and how they were sorted.
std::vector<std::string> names(const std::vector<Drive>& drives)
{
    std::vector<std::string> found;
    for (const auto& drive : drives) found.push_back(drive.bsdName);
    return found;
}

// A disk passed in children has this device as an ancestor, which is what makes discovery treat it
// as a USB drive. The default id is above 4294967295 and so needs 64 bits; tests that compare the
// registry ID or use two devices pass their own.
json usbDevice(json properties, json children, std::uint64_t id = 4294975000)
{
    return json{{"id", id}, {"class", "IOUSBHostDevice"}, {"properties", properties}, {"children", children}};
}

} // namespace

// Seven disks go in and one comes out. disk6 to disk9 have the same SATA, Internal characteristics
// as disk2, so only their device class can rule them out, while disk3 and disk5 are told by their
// characteristics.
TEST(DiscoveryRules, OnlyWholePhysicalDisksAreDrives)
{
    const auto snapshot = tree(json::array({
        disk({.bsdName = "disk2", .protocol = protocol("SATA", "Internal"),
              .partitions = json::array({media("disk2s1", {{"name", "Data"}})})}),
        // A disk image, told by its characteristics or by its device's class.
        disk({.bsdName = "disk3", .protocol = protocol("Virtual Interface", "External")}),
        disk({.bsdName = "disk5", .protocol = protocol("", "Disk Image")}),
        disk({.bsdName = "disk6", .protocol = protocol("SATA", "Internal"), .deviceClass = "IOHDIXHDDriveOutKernel"}),
        disk({.bsdName = "disk7", .protocol = protocol("SATA", "Internal"), .deviceClass = "AppleDiskImageDevice"}),
        // The disks an APFS container and a RAID set present.
        disk({.bsdName = "disk8", .protocol = protocol("SATA", "Internal"), .deviceClass = "AppleAPFSContainer"}),
        disk({.bsdName = "disk9", .protocol = protocol("SATA", "Internal"), .deviceClass = "AppleRAIDStripeSet"}),
    }));
    EXPECT_EQ(names(Discovery::allDrives(snapshot)), (std::vector<std::string>{"disk2"}));
    EXPECT_TRUE(Discovery::drive(snapshot, "disk2").has_value());
    // Looking up one name follows the same filter as the list: a partition, a name that is not in
    // the tree and a disk image that is in it all give an empty result.
    EXPECT_FALSE(Discovery::drive(snapshot, "disk2s1").has_value()) << "a partition is not below a driver";
    EXPECT_FALSE(Discovery::drive(snapshot, "disk42").has_value());
    EXPECT_FALSE(Discovery::drive(snapshot, "disk3").has_value());
}

// Both media are marked Whole, so that flag alone does not make a drive. The first has a driver
// but no block storage device above it, the second hangs below a plain IOService with neither.
TEST(DiscoveryRules, MediaWithoutBlockStorageDeviceOrDriverIsNoDrive)
{
    const auto snapshot = tree(json::array({
        below("IOBlockStorageDriver", json::object(), json::array({media("disk2", {}, {{"Whole", true}})})),
        below("IOService", json::object(), json::array({media("disk3", {}, {{"Whole", true}})})),
    }));
    EXPECT_TRUE(Discovery::allDrives(snapshot).empty());
}

TEST(DiscoveryRules, TransportFollowsTheConnection)
{
    // The USB facts have a column of their own because they do not follow from the transport: a
    // USB interconnect with no USB device above it still gives Transport::usb, but leaves
    // drive->usb empty.
    struct Case {
        const char* name;
        json entry;
        Transport transport;
        bool onAppleFabric;
        bool hasUSBInfo;
    };
    // The disk is called disk4 in every row, since the loop looks it up by that name. The first
    // and fourth rows share the same PCI-Express, External characteristics, so the USB device
    // above the disk is what changes externalNVMe to usb. The two NVMe SMART rows differ only in
    // the flag's value: the property must be true, not merely present.
    const Case cases[] = {
        {"USB device above an enclosure that says PCI-Express",
         usbDevice({{"UsbLinkSpeed", 10000000000}}, json::array({disk({.bsdName = "disk4", .protocol = protocol("PCI-Express", "External")})})),
         Transport::usb, false, true},
        {"USB interconnect without a USB device",
         disk({.bsdName = "disk4", .protocol = protocol("USB", "External")}), Transport::usb, false, false},
        {"Apple Fabric, internal", disk({.bsdName = "disk4", .protocol = protocol("Apple Fabric", "Internal")}),
         Transport::internalNVMe, true, false},
        {"PCI-Express, external", disk({.bsdName = "disk4", .protocol = protocol("PCI-Express", "External")}),
         Transport::externalNVMe, false, false},
        {"NVMe SMART with an empty interconnect, external",
         below("IONVMeController", {{"NVMe SMART Capable", true}},
               json::array({disk({.bsdName = "disk4", .protocol = protocol("", "External")})})),
         Transport::externalNVMe, false, false},
        {"NVMe SMART false is no NVMe",
         below("IONVMeController", {{"NVMe SMART Capable", false}},
               json::array({disk({.bsdName = "disk4", .protocol = protocol("", "External")})})),
         Transport::other, false, false},
        {"Secure Digital", disk({.bsdName = "disk4", .protocol = protocol("Secure Digital", "Internal")}),
         Transport::sdCard, false, false},
        {"SATA", disk({.bsdName = "disk4", .protocol = protocol("SATA", "Internal")}), Transport::other, false, false},
        {"no characteristics at all", disk({.bsdName = "disk4", .protocol = json::object()}), Transport::other, false,
         false},
    };
    for (const auto& c : cases) {
        const auto drive = Discovery::drive(tree(json::array({c.entry})), "disk4");
        // The lines below dereference the drive, so a missing one has to end the test here. The
        // row's name in each message tells which case failed.
        ASSERT_TRUE(drive.has_value()) << c.name;
        EXPECT_EQ(drive->transport, c.transport) << c.name;
        EXPECT_EQ(drive->onAppleFabric, c.onAppleFabric) << c.name;
        EXPECT_EQ(drive->usb.has_value(), c.hasUSBInfo) << c.name;
    }
}

// The disk is built without characteristics of its own, so sdCard can only come from those of the
// nub above it.
TEST(DiscoveryRules, ProtocolCharacteristicsAreFoundOnParents)
{
    const auto snapshot = tree(json::array({below(
        "IOSCSILogicalUnitNub", {{"Protocol Characteristics", protocol("Secure Digital", "Internal")}},
        json::array({disk({.bsdName = "disk4"})}))}));
    const auto drive = Discovery::drive(snapshot, "disk4");
    ASSERT_TRUE(drive.has_value());
    EXPECT_EQ(drive->transport, Transport::sdCard);
}

TEST(DiscoveryRules, USBFactsAndTheirFallbacks)
{
    // The first device carries each USB property the test reads, the second only a vendor ID of
    // the wrong type. The ids 77 and 78 keep the two apart.
    const auto snapshot = tree(json::array({
        usbDevice({{"UsbLinkSpeed", 5000000000}, {"idVendor", 0x152D}, {"idProduct", 0x0578}, {"locationID", 0x02100000},
                   {"USB Product Name", " USB Disk "}, {"USB Vendor Name", "JMicron"}},
                  json::array({disk({.bsdName = "disk2", .characteristics = {{"Product Name", "   "}}})}), 77),
        usbDevice({{"idVendor", "not a number"}}, json::array({disk({.bsdName = "disk3"})}), 78),
    }));
    const auto drives = Discovery::allDrives(snapshot);
    // Guards the indexing below. Drives come out sorted by name, so drives[0] is disk2 with the
    // full facts and drives[1] is disk3 with the bare ones.
    ASSERT_EQ(drives.size(), 2u);
    const auto& full = drives[0];
    ASSERT_TRUE(full.usb.has_value());
    EXPECT_EQ(full.usb->vendorID, 0x152D);
    EXPECT_EQ(full.usb->productID, 0x0578);
    EXPECT_EQ(full.usb->locationID, 0x02100000);
    EXPECT_EQ(full.usb->productName, " USB Disk ");
    EXPECT_EQ(full.usb->vendorName, "JMicron");
    EXPECT_EQ(full.usb->registryID, 77u);
    // The USB name keeps its outer spaces here, unlike a product name from the disk's
    // characteristics, which RecordFields expects to be trimmed.
    EXPECT_EQ(full.model, " USB Disk ") << "a blank product name gives way to the USB product name, as read";
    ASSERT_TRUE(full.link.has_value());
    // 5000000000 bits per second become 5 Gb/s. Number and unit are joined by a no-break space, so
    // an ordinary space in the expected text would not match.
    EXPECT_EQ(full.link->current, "USB 5\u00A0Gb/s");

    const auto& bare = drives[1];
    ASSERT_TRUE(bare.usb.has_value());
    // Numeric USB facts have no empty state: a missing property, or text where a number belongs,
    // reads as 0. The names are optional and stay empty instead.
    EXPECT_EQ(bare.usb->vendorID, 0);
    EXPECT_EQ(bare.usb->productID, 0);
    EXPECT_EQ(bare.usb->locationID, 0);
    EXPECT_FALSE(bare.usb->productName.has_value());
    EXPECT_EQ(bare.model, "Unknown drive");
    EXPECT_FALSE(bare.link.has_value());
}

TEST(DiscoveryRules, LinkFacts)
{
    // A USB drive without a link speed takes its link from the PCIe walk, with no tunnel.
    const auto usbWithoutSpeed = tree(json::array({below(
        "IOPCIDevice", {{"IOPCIExpressLinkStatus", 0x44}, {"IOPCIExpressLinkCapabilities", 0x44}, {"acio-parent", {{"$data", "01000000"}}}},
        json::array({usbDevice({{"UsbLinkSpeed", 0}}, json::array({disk({.bsdName = "disk4"})}))}))}));
    auto drive = Discovery::drive(usbWithoutSpeed, "disk4");
    // Both the drive and its link are optional, and the next lines read through both.
    ASSERT_TRUE(drive && drive->link);
    // In the PCIe link status the low four bits hold the speed code and the next six the width.
    // 0x44 has 4 in each, hence PCIe 4.0 with four lanes.
    EXPECT_EQ(drive->link->current, "PCIe 4.0 \u00D74");
    EXPECT_EQ(drive->link->ceilingMBps, 7482) << "no tunnel caps a USB drive's link";

    // An external NVMe drive behind no Thunderbolt controller is capped by the unknown tunnel.
    const auto external = tree(json::array({below(
        "IOPCIDevice", {{"IOPCIExpressLinkStatus", 0x44}},
        json::array({disk({.bsdName = "disk4", .protocol = protocol("PCI-Express", "External")})}))}));
    drive = Discovery::drive(external, "disk4");
    ASSERT_TRUE(drive && drive->link);
    // The link status is again 0x44, which allowed 7482 for the USB drive above, so the lower
    // figure here comes from the tunnel's cap and not from the link.
    EXPECT_EQ(drive->link->ceilingMBps, 3800);

    // The host's speed codes and widths.
    const auto host = tree(json::array({below(
        "IOPCIDevice",
        {{"PCIe Link Speed Code", 4}, {"PCIe Link Width", 2}, {"PCIe Max Link Speed Code", 4}, {"PCIe Max Link Width", 4}},
        json::array({disk({.bsdName = "nvme0n1", .protocol = protocol("PCI-Express", "Internal")})}))}));
    drive = Discovery::drive(host, "nvme0n1");
    ASSERT_TRUE(drive && drive->link);
    // Speed code 4 with width 2 gives the current link, and the two Max properties give the
    // capable one. The widths differ so that swapping the two pairs would show.
    EXPECT_EQ(drive->link->current, "PCIe 4.0 \u00D72");
    EXPECT_EQ(drive->link->capable, "PCIe 4.0 \u00D74");

    // A width that cannot be read gives no link rather than a wrong one.
    const auto noWidth = tree(json::array({below(
        "IOPCIDevice", {{"PCIe Link Speed Code", 4}},
        json::array({disk({.bsdName = "nvme0n1", .protocol = protocol("PCI-Express", "Internal")})}))}));
    drive = Discovery::drive(noWidth, "nvme0n1");
    // An unreadable link costs only the link: the drive itself must still be listed.
    ASSERT_TRUE(drive.has_value());
    EXPECT_FALSE(drive->link.has_value());

    // An SD card never has link facts, whatever lies above it.
    const auto card = tree(json::array({below(
        "IOPCIDevice", {{"IOPCIExpressLinkStatus", 0x21}},
        json::array({disk({.bsdName = "disk5", .protocol = protocol("Secure Digital", "Internal")})}))}));
    drive = Discovery::drive(card, "disk5");
    ASSERT_TRUE(drive.has_value());
    // 0x21 is a readable status, speed code 1 with two lanes, so the link is empty because of the
    // transport and not for want of data.
    EXPECT_FALSE(drive->link.has_value());
}

TEST(DiscoveryRules, RecordFields)
{
    // One disk has proper values, one has values of the wrong type and one has a negative size and
    // a number as its medium type. The boolean block size must come out as missing, not as 1.
    const auto snapshot = tree(json::array({
        disk({.bsdName = "disk2", .characteristics = {{"Product Name", "  Example SSD 2TB\n"}, {"Medium Type", "Solid State"}},
              .mediaProperties = {{"Size", 2000398934016}, {"Preferred Block Size", 4096}}}),
        disk({.bsdName = "disk3", .characteristics = {{"Medium Type", "Rotational"}},
              .mediaProperties = {{"Size", "big"}, {"Preferred Block Size", true}}}),
        disk({.bsdName = "disk4", .characteristics = {{"Medium Type", 1}}, .mediaProperties = {{"Size", -5}}}),
    }));
    const auto drives = Discovery::allDrives(snapshot);
    ASSERT_EQ(drives.size(), 3u);
    // Surrounding white space, including the line break at the end, is removed from a product
    // name.
    EXPECT_EQ(drives[0].model, "Example SSD 2TB");
    EXPECT_EQ(drives[0].sizeBytes, 2000398934016);
    EXPECT_EQ(drives[0].blockSize, 4096);
    // isSolidState has three states: true, false for a rotational disk, and empty when the medium
    // type cannot be read. Comparing with the value matters, since has_value() would also accept
    // false.
    EXPECT_EQ(drives[0].isSolidState, true);
    EXPECT_EQ(drives[1].sizeBytes, 0) << "a size of another type is missing";
    EXPECT_FALSE(drives[1].blockSize.has_value());
    EXPECT_EQ(drives[1].isSolidState, false);
    EXPECT_EQ(drives[1].model, "Unknown drive");
    EXPECT_EQ(drives[2].sizeBytes, 0) << "a negative size is no size";
    EXPECT_FALSE(drives[2].isSolidState.has_value());
}

TEST(DiscoveryRules, OrderComparesNumbersByValue)
{
    // The disks are listed out of order on purpose. As plain text disk10 would come before disk2,
    // and nvme10n1 before nvme2n1; the second pair shows that a number in the middle of a name is
    // compared by value too.
    const auto snapshot = tree(json::array({disk({.bsdName = "disk10"}), disk({.bsdName = "disk2"}),
                                            disk({.bsdName = "disk4"}), disk({.bsdName = "sdb"}),
                                            disk({.bsdName = "nvme10n1"}), disk({.bsdName = "nvme2n1"})}));
    EXPECT_EQ(names(Discovery::allDrives(snapshot)),
              (std::vector<std::string>{"disk2", "disk4", "disk10", "nvme2n1", "nvme10n1", "sdb"}));
    EXPECT_TRUE(Discovery::bsdNameLess("disk02", "disk10"));
    // A name is never less than itself. Sorting with std::sort relies on this, and a comparison
    // that returned true for equal names would make the sort undefined.
    EXPECT_FALSE(Discovery::bsdNameLess("disk10", "disk10"));
    EXPECT_TRUE(Discovery::bsdNameLess("Disk1", "disk2"));
}

TEST(DiscoveryRules, VolumesAndWhatTheyHold)
{
    // disk6s4 has neither a name nor a mount point and is dropped, so the volume indexes below
    // shift: volumes[3] is disk6s5, not disk6s4.
    const auto partitions = json::array({
        media("disk6s1", {{"name", "EFI"}}),
        media("disk6s2", {{"name", "Work"}, {"mountPoint", "/Volumes/Work"}, {"kind", "apfs"}}, {{"Role", {"Data", "User"}}}),
        media("disk6s3", {{"mountPoint", "/Volumes/Work 2"}}),
        media("disk6s4", json::object()),
        media("disk6s5", {{"name", "Odd roles"}}, {{"Role", {"Data", 7}}}),
    });
    struct Case {
        const char* currentDirectory;
        bool holdsIt;
    };
    // A folder is held when it is a volume's mount point itself or lies below it, matched by whole
    // path components.
    const Case cases[] = {
        {"/Volumes/Work/src", true},
        {"/Volumes/Work", true},
        {"/Volumes/Work 2/src", true},
        {"/Volumes/Workshop", false}, // a longer name that merely begins the same way
        {"/Users/alex", false},
    };
    for (const auto& c : cases) {
        // The second argument of tree() is the current directory of the snapshot, so each row
        // needs a tree of its own although the partitions stay the same.
        const auto snapshot = tree(json::array({disk({.bsdName = "disk6", .partitions = partitions})}), c.currentDirectory);
        const auto drive = Discovery::drive(snapshot, "disk6");
        ASSERT_TRUE(drive.has_value());
        EXPECT_EQ(drive->hostsCurrentDirectory, c.holdsIt) << c.currentDirectory;
        EXPECT_FALSE(drive->hostsBootVolume);
        ASSERT_EQ(drive->volumes.size(), 4u) << "a partition with neither name nor mount point is left out";
        EXPECT_EQ(drive->volumes[0].name, "EFI");
        EXPECT_FALSE(drive->volumes[0].mountPoint.has_value());
        EXPECT_EQ(drive->volumes[1].roles, (std::vector<std::string>{"Data", "User"}));
        EXPECT_EQ(drive->volumes[1].fileSystem, "apfs");
        EXPECT_FALSE(drive->volumes[2].name.has_value());
        // One element of the wrong type discards the whole list: {"Data", 7} does not leave "Data"
        // behind.
        EXPECT_TRUE(drive->volumes[3].roles.empty()) << "roles of another type are none";
    }
}

// Each absolute path lies below "/", so a plain prefix match would make the startup drive claim
// the current directory wherever it is. The two flags are therefore kept apart.
TEST(DiscoveryRules, TheStartupVolumeNeverCountsAsTheCurrentDirectory)
{
    const auto snapshot = tree(
        json::array({disk({.bsdName = "disk0", .partitions = json::array({media("disk0s2", {{"mountPoint", "/"}})})})}),
        "/Users/alex/src");
    const auto drive = Discovery::drive(snapshot, "disk0");
    ASSERT_TRUE(drive.has_value());
    EXPECT_TRUE(drive->hostsBootVolume);
    EXPECT_FALSE(drive->hostsCurrentDirectory);
}

TEST(DiscoveryRules, AWholeDiskFormattedWithoutPartitionsIsItsOwnVolume)
{
    const auto snapshot = tree(json::array({disk({.bsdName = "vda", .wholeVolume = {{"mountPoint", "/"}, {"kind", "ext4"}}})}));
    const auto drive = Discovery::drive(snapshot, "vda");
    ASSERT_TRUE(drive.has_value());
    ASSERT_EQ(drive->volumes.size(), 1u);
    // With no partition to name it, the volume takes the disk's own name. Being mounted at "/" it
    // also marks the drive as holding the startup volume, just as a partition would.
    EXPECT_EQ(drive->volumes[0].bsdName, "vda");
    EXPECT_TRUE(drive->hostsBootVolume);
}

TEST(DiscoveryRules, HostFactsOfTheRunningSystem)
{
    // No volume mounted at "/" is given here, so the startup flag has to come from the held
    // folders.
    const auto snapshot = tree(json::array({disk(
        {.bsdName = "sda",
         .mediaProperties = {{"Held System Folders", {"/", "/home"}}, {"Holds Active Swap", true}, {"Stacked Layers", {"dm-0"}}}})}));
    const auto drive = Discovery::drive(snapshot, "sda");
    ASSERT_TRUE(drive.has_value());
    EXPECT_TRUE(drive->hostsBootVolume) << "\"/\" held through a layer is the startup volume";
    // "/" is taken out of the list because hostsBootVolume already stands for it. Only the other
    // folders remain.
    EXPECT_EQ(drive->heldSystemFolders, (std::vector<std::string>{"/home"}));
    EXPECT_TRUE(drive->holdsActiveSwap);
    EXPECT_EQ(drive->stackedLayers, (std::vector<std::string>{"dm-0"}));
}

TEST(DiscoveryRules, ExternalDrivesLeaveOutTheInternalSSD)
{
    // The two disks differ in transport: Apple Fabric, Internal gives the internal SSD that
    // externalDrives() leaves out, and PCI-Express, External gives a drive that it keeps.
    const auto section = json::array({disk({.bsdName = "disk0", .protocol = protocol("Apple Fabric", "Internal")}),
                                      disk({.bsdName = "disk4", .protocol = protocol("PCI-Express", "External")})});
    auto made = Platform::SimulatedDeviceTree::fromSection({{"entries", section}});
    ASSERT_TRUE(made.ok());
    const Discovery discovery(made.value());
    EXPECT_EQ(names(discovery.allDrives()), (std::vector<std::string>{"disk0", "disk4"}));
    EXPECT_EQ(names(discovery.externalDrives()), (std::vector<std::string>{"disk4"}));
    EXPECT_EQ(discovery.drive("disk4")->transport, Transport::externalNVMe);
}
