/*
 * Builds the device tree of a recorded workstation from fixture files and checks the snapshot
 * taken from it: entries, parent links and properties. Each test takes its own snapshot, selects
 * entries by class or by disk name, and then walks upwards through their parents. Many checks use
 * list positions, so they also fix the order in which the snapshot returns entries; adding a
 * device to the fixture can shift them.
 */
#include "Platform/devicetree/HostDeviceTree.h"
#include "Platform/devicetree/RegistryNames.h"

#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

using namespace Platform;

namespace {

// Every input is pointed into the fixture, so results do not depend on the machine running the
// tests. Callers take a snapshot from the temporary tree this returns, so the snapshot has to
// remain usable after the tree is gone.
HostDeviceTree workstation()
{
    const auto root = TestSupport::fixturePath("sysfs/workstation");
    HostDeviceTree::Roots roots;
    roots.sys = root / "sys";
    roots.mountInfo = root / "proc/self/mountinfo";
    roots.swaps = root / "proc/swaps";
    roots.udevData = root / "run/udev/data";
    roots.currentDirectory = "/home/alex";
    roots.deviceOf = nullptr; // the mount table alone: this machine's own devices are not the fixture's
    return HostDeviceTree(roots);
}

// For classes with exactly one entry in the fixture. The result refers to an entry of the
// snapshot, which must therefore stay alive while it is used.
const DeviceEntry& only(const DeviceSnapshot& snapshot, std::string_view className)
{
    const auto found = snapshot.matching(className);
    EXPECT_EQ(found.size(), 1u) << className;
    return *found.front();
}

} // namespace

TEST(HostDeviceTree, WholeDisksBelowTheirDevicesAndDrivers)
{
    const auto snapshot = workstation().snapshot();
    std::vector<std::string> whole;
    for (const auto* media : snapshot.matching(RegistryClass::media)) {
        // Partitions are media too and the flag may be absent, so it is looked up before it is
        // read.
        const auto* flag = media->property(RegistryKey::whole);
        if (flag && flag->get<bool>()) whole.push_back(media->property(RegistryKey::bsdName)->get<std::string>());
    }
    EXPECT_EQ(whole, (std::vector<std::string>{"mmcblk0", "mmcblk1", "nvme0n1", "nvme1n1", "nvme2n1", "nvme3n1", "sda",
                                               "sdb", "sdc", "sde", "sdf"}))
        << "not the eMMC's boot and replay-protected areas";
    // These areas must be missing from the tree altogether; lacking the whole-disk flag would not
    // be enough.
    for (const char* area : {"mmcblk1boot0", "mmcblk1boot1", "mmcblk1rpmb"}) {
        EXPECT_EQ(snapshot.matchingBSDName(area), nullptr) << area << " is part of its eMMC";
    }

    // The chain upwards is disk, driver, storage device, USB device. Each step is asserted because
    // the next one dereferences it.
    const auto* sdc = snapshot.matchingBSDName("sdc");
    ASSERT_NE(sdc, nullptr);
    const auto* driver = snapshot.parent(*sdc);
    ASSERT_NE(driver, nullptr);
    EXPECT_TRUE(driver->conformsTo(RegistryClass::blockStorageDriver));
    const auto* device = snapshot.parent(*driver);
    ASSERT_NE(device, nullptr);
    EXPECT_TRUE(device->conformsTo(RegistryClass::blockStorageDevice));
    const auto* usb = snapshot.parent(*device);
    ASSERT_NE(usb, nullptr);
    EXPECT_TRUE(usb->conformsTo(RegistryClass::usbHostDevice));
    // Bus 2 fills the top 16 bits and each port after it takes one byte: 01, then 04, for the
    // device at 2-1.4.
    EXPECT_EQ(usb->property(RegistryKey::locationID)->get<std::int64_t>(), 0x0002'0104'0000'0000);
    // The speed is in bits per second, too large for 32 bits, hence the 64-bit read.
    EXPECT_EQ(usb->property(RegistryKey::usbLinkSpeed)->get<std::int64_t>(), 10'000'000'000);
    EXPECT_EQ(usb->property(RegistryKey::usbProductName)->get<std::string>(), "ASM236x series");
    EXPECT_EQ(snapshot.matching(RegistryClass::usbHostDevice).size(), 2u)
        << "the enclosure and the stick; the hub above and the empty reader are not in the tree";
}

TEST(HostDeviceTree, NVMeControllersAndTheirLinks)
{
    const auto snapshot = workstation().snapshot();
    const auto controllers = snapshot.matching(RegistryClass::nvmeController);
    ASSERT_EQ(controllers.size(), 4u);
    struct Link {
        int speed, width, maxSpeed;
        std::optional<std::uint8_t> domain; // the phandle of the Thunderbolt domain its tunnel runs through
    };
    // Rows are matched to controllers by index. Speeds are generation codes, not rates. In the
    // first row the link runs at 3 although 4 is possible, so current and maximum speed must come
    // from separate values.
    const Link links[] = {
        {3, 4, 4, std::nullopt}, // internal
        {3, 4, 3, 1},            // behind root port 00:07.0, which the kernel links to domain 0's host interface
        {4, 4, 4, 2},            // behind root port 00:07.2, linked to domain 1's
        {4, 4, 4, std::nullopt}, // the second internal SSD, behind a fixed port
    };
    for (std::size_t i = 0; i < controllers.size(); ++i) {
        EXPECT_EQ(controllers[i]->property(RegistryKey::nvmeSMARTCapable)->get<bool>(), true);
        const auto* function = snapshot.parent(*controllers[i]);
        ASSERT_NE(function, nullptr);
        EXPECT_EQ(function->property(RegistryKey::pcieLinkSpeedCode)->get<int>(), links[i].speed) << i;
        EXPECT_EQ(function->property(RegistryKey::pcieLinkWidth)->get<int>(), links[i].width) << i;
        EXPECT_EQ(function->property(RegistryKey::pcieMaxLinkSpeedCode)->get<int>(), links[i].maxSpeed) << i;
        const auto* tunnel = function->property(RegistryKey::acioParent);
        if (!links[i].domain) {
            EXPECT_EQ(tunnel, nullptr) << i;
            continue;
        }
        ASSERT_NE(tunnel, nullptr) << "behind a removable port: a Thunderbolt tunnel";
        // The reference is four bytes, lowest first, so domain 1 becomes 1, 0, 0, 0. It equals the
        // phandle of a Thunderbolt controller checked below, which is how a tunnel is tied to its
        // domain.
        EXPECT_EQ(*tunnel, nlohmann::json::binary({*links[i].domain, 0, 0, 0})) << i;
    }

    const auto domains = snapshot.matching(RegistryClass::thunderboltController);
    ASSERT_EQ(domains.size(), 2u);
    EXPECT_EQ(*domains[0]->property(RegistryKey::phandle), nlohmann::json::binary({1, 0, 0, 0}));
    EXPECT_EQ(*domains[1]->property(RegistryKey::phandle), nlohmann::json::binary({2, 0, 0, 0}));
    const auto routers = snapshot.matching(RegistryClass::thunderboltSwitch);
    ASSERT_EQ(routers.size(), 4u) << "0-0, 0-1, 1-0, 1-1; the retimer 0-0:1.1 is no router";
    EXPECT_EQ(routers[0]->property(RegistryKey::depth)->get<int>(), 0);
    EXPECT_EQ(routers[0]->property(RegistryKey::thunderboltVersion)->get<int>(), 32);
    EXPECT_EQ(routers[1]->property(RegistryKey::depth)->get<int>(), 1);
    EXPECT_EQ(routers[1]->property(RegistryKey::thunderboltVersion)->get<int>(), 16);
    // Entry 3 is 1-1, yet its parent is the domain and not the host router 1-0. How far down the
    // chain a router sits is told by its depth property.
    EXPECT_EQ(snapshot.parent(*routers[3])->id, domains[1]->id);
}

TEST(HostDeviceTree, LayersAndSoftwareRAID)
{
    const auto snapshot = workstation().snapshot();
    const auto& set = only(snapshot, RegistryClass::raidSet);
    EXPECT_TRUE(set.conformsTo(RegistryClass::blockStorageDevice));
    // An entry can have several parents, so the tree is really a graph: the set hangs below each
    // of its members.
    EXPECT_EQ(set.parents.size(), 2u) << "below both members";
    EXPECT_EQ(set.property(RegistryKey::raidSetUUID)->get<std::string>(), "00000000:11112222:33334444:44444444");
    // Comparing the dumped text fixes the order of the members as well as their names.
    EXPECT_EQ(set.property(RegistryKey::raidMembers)->dump(), R"(["sda1","sdb1"])");
    EXPECT_EQ(snapshot.matching(RegistryClass::raidMember).size(), 2u);

    const auto layers = snapshot.matching(RegistryClass::layer);
    ASSERT_EQ(layers.size(), 3u);
    EXPECT_EQ(layers[0]->property("Mapper Kind")->get<std::string>(), "CRYPT");
    EXPECT_EQ(layers[1]->property("Mapper Name")->get<std::string>(), "vg-root");

    const auto* nvme = snapshot.matchingBSDName("nvme0n1");
    // The root file system is mounted from a mapper device, not from this disk, so "/" appears
    // here only because facts about upper layers are carried down to the disk beneath.
    EXPECT_EQ(nvme->property(RegistryKey::heldSystemFolders)->dump(), R"(["/","/boot"])");
    EXPECT_EQ(nvme->property(RegistryKey::holdsActiveSwap)->get<bool>(), true);
    const auto* partition = snapshot.matchingBSDName("nvme0n1p1");
    // The partition type stays text in the form its disk uses: a GUID here, a short hexadecimal
    // code on mmcblk0p1.
    EXPECT_EQ(partition->property(RegistryKey::content)->get<std::string>(), "C12A7328-F81F-11D2-BA4B-00A0C93EC93B");
    EXPECT_EQ(snapshot.matchingBSDName("mmcblk0p1")->property(RegistryKey::content)->get<std::string>(), "0x0c");
}

TEST(HostDeviceTree, FileSystemFacts)
{
    const auto snapshot = workstation().snapshot();
    EXPECT_EQ(snapshot.conventions(), MountConventions::host());
    // The folder is the one set in the roots, not that of the test process. It has no mount of its
    // own, so the root file system holds it.
    EXPECT_EQ(snapshot.fileSystem().currentDirectory, "/home/alex");
    EXPECT_EQ(snapshot.fileSystem().currentDirectoryFrom, "/dev/dm-1") << "the root file system, on LVM";
}
