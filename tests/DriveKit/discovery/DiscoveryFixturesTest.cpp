/*
 * Checks what Discovery makes of whole simulated Macs stored as fixture files. The helper
 * `discover` selects a fixture through an environment variable, loads the machine and its device
 * tree as the program would, and returns the drives; `expectDrives` compares them in order with a
 * table of expectations. Further tests look at details the table leaves out, such as bridge, RAID
 * and volume facts, and at finding a drive by name.
 */
#include "DriveKit/discovery/Discovery.h"
#include "DriveKit/discovery/DriveNaming.h"
#include "Platform/Machine.h"
#include "Platform/SimulatedMachine.h"
#include "Platform/devicetree/DeviceTree.h"

#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

using namespace DriveKit;

namespace {

// What one drive of a simulated machine must look like.
struct Expected {
    std::string bsdName;
    Transport transport;
    std::string model;
    std::string displayName;
    std::int64_t sizeBytes;
    // Unset means that it isn't known, as for the USB drives in both tables.
    std::optional<bool> isSolidState;
    std::optional<std::string> link; // current link text
    // Compared when the drive has a link, so the rows without one leave it at 0.
    std::int64_t ceilingMBps = 0;
    // In the order discovery lists them; the comparison is of whole lists.
    std::vector<std::string> volumes; // BSD names
    bool hostsCurrentDirectory = false;
    bool hostsBootVolume = false;
    bool onAppleFabric = false;
    // The reasons against taking the drive over, in the order given. A drive can have several, and
    // their wording is compared too.
    std::vector<std::string> blockers;
};

// Returns an empty list when the machine or tree can't be loaded, having recorded a test failure
// first. `conventions`, if given, is filled in after both have loaded and is otherwise left as it
// was.
std::vector<Drive> discover(const std::string& fixture, Platform::MountConventions* conventions = nullptr)
{
    // Must be set before fromEnvironment reads it, and lasts until this function returns, so one
    // fixture doesn't leak into the next call.
    TestSupport::ScopedEnvironment machineFile("PELLORAN_MACHINE", TestSupport::fixturePath("machines/" + fixture).string());
    auto machine = Platform::Machine::fromEnvironment();
    EXPECT_TRUE(machine.ok());
    if (!machine.ok()) return {};
    auto tree = Platform::DeviceTree::forMachine(machine.value());
    EXPECT_TRUE(tree.ok()) << (tree.ok() ? "" : tree.error());
    if (!tree.ok()) return {};
    if (conventions) *conventions = Platform::MountConventions::of(machine.value());
    return Discovery(**tree).allDrives();
}

void expectDrives(const std::string& fixture, const std::vector<Expected>& expected)
{
    // A starting value that `discover` replaces with the conventions of the simulated machine. The
    // check for Kind::mac below thus holds on other hosts too, and display names are worked out by
    // the rules of the simulated Mac.
    auto conventions = Platform::MountConventions::host();
    const auto drives = discover(fixture, &conventions);
    // Guards the indexing of `expected` in the loop. It leaves this helper, not the test that
    // called it.
    ASSERT_EQ(drives.size(), expected.size()) << fixture;
    EXPECT_EQ(conventions.kind(), Platform::MountConventions::Kind::mac);
    for (std::size_t i = 0; i < drives.size(); ++i) {
        const auto& drive = drives[i];
        const auto& want = expected[i];
        SCOPED_TRACE(fixture + ": " + want.bsdName);
        EXPECT_EQ(drive.bsdName, want.bsdName);
        EXPECT_EQ(drive.transport, want.transport);
        EXPECT_EQ(drive.model, want.model);
        EXPECT_EQ(displayName(drive, conventions).name, want.displayName);
        EXPECT_EQ(drive.sizeBytes, want.sizeBytes);
        EXPECT_EQ(drive.isSolidState, want.isSolidState);
        // Compares two optionals, so a link that is missing or unexpected fails here, as does a
        // wrong text.
        EXPECT_EQ(drive.link ? std::optional(drive.link->current) : std::nullopt, want.link);
        if (drive.link) {
            EXPECT_EQ(drive.link->ceilingMBps, want.ceilingMBps);
        }
        std::vector<std::string> volumes;
        for (const auto& volume : drive.volumes) volumes.push_back(volume.bsdName);
        EXPECT_EQ(volumes, want.volumes);
        EXPECT_EQ(drive.hostsCurrentDirectory, want.hostsCurrentDirectory);
        EXPECT_EQ(drive.hostsBootVolume, want.hostsBootVolume);
        EXPECT_EQ(drive.onAppleFabric, want.onAppleFabric);
        EXPECT_EQ(captureBlockers(drive), want.blockers);
    }
}

} // namespace

TEST(DiscoveryFixtures, MacBookWithCardImageAndEnclosure)
{
    // disk0 is credited with volumes of disk3, which is itself no drive: storage built on a
    // physical disk is followed back to it. That is also how disk0 comes to hold the startup
    // volume. disk6 shows that being a USB drive isn't enough to be free of blockers, since the
    // working folder is on it.
    expectDrives("macbook-external.json",
                 {
                     {"disk0", Transport::internalNVMe, "APPLE SSD AP1024Z", "APPLE SSD AP1024Z", 1000555581440, true,
                      std::nullopt, 0, {"disk0s1", "disk3s1", "disk3s1s1", "disk3s5"}, false, true, true,
                      {"not a USB drive", "it holds the startup volume"}},
                     {"disk4", Transport::sdCard, "SDXC Reader", "Holiday", 63864569856, true, std::nullopt, 0,
                      {"disk4s1"}, false, false, false, {"not a USB drive"}},
                     // disk5, the disk image, is not a drive.
                     {"disk6", Transport::usb, "Realtek RTL9210 NVME", "Work", 1000204886016, std::nullopt,
                      "USB 10\u00A0Gb/s", 1000, {"disk6s1", "disk6s2", "disk6s3"}, true, false, false,
                      {"it holds the folder you are working in"}},
                 });
}

TEST(DiscoveryFixtures, MacStudioWithThunderboltAndMirror)
{
    // The RAID members disk2 and disk10 list no volumes of their own, yet both count as holding
    // the working folder, because it lies on the set they form. disk10 comes after disk4, so the
    // order is by number; as text it would come before disk2.
    expectDrives("mac-studio-raid.json",
                 {
                     {"disk0", Transport::internalNVMe, "APPLE SSD AP0512Z", "APPLE SSD AP0512Z", 500277790720, true,
                      std::nullopt, 0, {"disk0s2"}, false, true, true, {"not a USB drive", "it holds the startup volume"}},
                     {"disk2", Transport::usb, "JMS578 SATA Bridge", "External drive", 2000398934016, std::nullopt,
                      "USB 5\u00A0Gb/s", 450, {}, true, false, false,
                      {"it is a member of a software RAID set", "it holds the folder you are working in"}},
                     {"disk4", Transport::externalNVMe, "Samsung SSD 990 PRO 2TB", "Samsung SSD 990 PRO 2TB",
                      2000398934016, true, "PCIe 3.0 \u00D74", 2800, {"disk4s2"}, false, false, false, {"not a USB drive"}},
                     {"disk10", Transport::usb, "ASM1153 USB3.0", "Ugreen enclosure", 2000398934016, std::nullopt,
                      "USB 5\u00A0Gb/s", 450, {}, true, false, false,
                      {"it is a member of a software RAID set", "it holds the folder you are working in"}},
                 });
}

TEST(DiscoveryFixtures, EnclosureFacts)
{
    const auto drives = discover("mac-studio-raid.json");
    // The indexes used below rely on the order in the table above: 1 is disk2, 2 is disk4 and 3 is
    // disk10.
    ASSERT_EQ(drives.size(), 4u);
    const auto& jmicron = drives[1];
    ASSERT_TRUE(jmicron.usb.has_value());
    EXPECT_EQ(jmicron.usb->bridge().kind, Bridge::Kind::sata);
    EXPECT_EQ(jmicron.usb->bridge().vendor, "JMicron");
    EXPECT_EQ(jmicron.usb->registryID, 4294972001u);
    EXPECT_EQ(jmicron.usb->locationID, 0x02100000);
    EXPECT_FALSE(enclosureName(jmicron).has_value()) << "vendor is the bridge maker and the product says External";

    const auto& thunderbolt = drives[2];
    ASSERT_TRUE(thunderbolt.link.has_value());
    // What the link could do, as opposed to what it does: the table above expects a current link
    // of PCIe 3.0 for this same drive.
    EXPECT_EQ(thunderbolt.link->capable, "PCIe 4.0 \u00D74");
    EXPECT_EQ(thunderbolt.blockSize, 512);

    // Facts of the set are repeated on both members, so either one alone can describe it. The
    // state of the member itself differs and is checked after the loop.
    for (const auto* member : {&drives[1], &drives[3]}) {
        ASSERT_TRUE(member->raid.has_value());
        EXPECT_EQ(member->raid->setName, "Raid2TB");
        EXPECT_EQ(member->raid->levelText(), "RAID 1 mirror");
        EXPECT_EQ(member->raid->status, "Degraded");
        EXPECT_EQ(member->raid->memberCount, 2);
        EXPECT_EQ(member->raid->setBSDName, "disk12");
    }
    // This member is fine although the set is degraded, so the status of the set must not be taken
    // for that of the member.
    EXPECT_EQ(drives[1].raid->memberStatus, "Online");
    EXPECT_EQ(drives[3].raid->memberStatus, "Degraded");

    const auto laptop = discover("macbook-external.json");
    ASSERT_EQ(laptop.size(), 3u);
    ASSERT_TRUE(laptop[2].usb.has_value());
    EXPECT_EQ(laptop[2].usb->bridge().kind, Bridge::Kind::nvme);
    EXPECT_EQ(laptop[2].usb->bridge().chip, "RTL9210");
    EXPECT_EQ(laptop[2].volumes[0].name, "EFI");
    // A volume that isn't mounted is still listed, with its name but without a mount point.
    EXPECT_FALSE(laptop[2].volumes[0].mountPoint.has_value());
    EXPECT_FALSE(laptop[2].volumes[2].name.has_value()) << "a mounted volume without a label";
    EXPECT_EQ(laptop[2].volumes[2].mountPoint, "/Volumes/Untitled 1");
}

TEST(DiscoveryFixtures, AMachineWithoutDevicesHasNoDrives)
{
    // `discover` also returns an empty list when loading fails, but then its own expectations fail
    // the test, so a broken fixture can't pass as a machine without drives.
    EXPECT_TRUE(discover("basic.json").empty());
}

TEST(DiscoveryFixtures, DriveByName)
{
    // Loads the machine here instead of through `discover`, since the test needs the Discovery
    // object itself and not just its list of drives.
    TestSupport::ScopedEnvironment machineFile("PELLORAN_MACHINE",
                                               TestSupport::fixturePath("machines/macbook-external.json").string());
    auto machine = Platform::Machine::fromEnvironment();
    ASSERT_TRUE(machine.ok());
    auto tree = Platform::DeviceTree::forMachine(machine.value());
    ASSERT_TRUE(tree.ok());
    const Discovery discovery(**tree);
    EXPECT_EQ(discovery.drive("disk6")->model, "Realtek RTL9210 NVME");
    // Names that exist but aren't drives must find nothing: a partition, the disk that holds
    // disk0's volumes, one of those volumes, and the disk image with its slice. disk7 isn't among
    // this machine's drives at all.
    for (const char* none : {"disk6s2", "disk3", "disk3s1s1", "disk5", "disk5s1", "disk7"}) {
        EXPECT_FALSE(discovery.drive(none).has_value()) << none;
    }
    const auto external = discovery.externalDrives();
    // The SD card and the USB enclosure; the internal disk0 is left out. A card in a reader thus
    // counts as external although its transport isn't USB.
    ASSERT_EQ(external.size(), 2u);
    EXPECT_EQ(external[0].bsdName, "disk4");
}
