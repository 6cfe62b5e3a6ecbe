// The same drives on a simulated Mac and on a Linux host's device tree: the
// Mac's words on the one, Linux's on the other.

#include "DriveKit/arbitration/DiskArb.h"
#include "DriveKit/discovery/Discovery.h"
#include "DriveKit/document/HealthDocumentSource.h"
#include "Platform/Machine.h"
#include "Platform/SimulatedMachine.h"
#include "Platform/devicetree/HostDeviceTree.h"
#include "Platform/diskarb/SimulatedDiskArb.h"

#include "TestSupport/TestSupport.h"
#include "TestSupport/WorkstationFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

using namespace DriveKit;

namespace {

// Indexes drives by bsdName so a test can fetch a disk by the name its platform gives it, such as
// disk0 on the Mac or nvme0n1 on Linux.
std::map<std::string, Drive> byName(const std::vector<Drive>& drives)
{
    std::map<std::string, Drive> found;
    // emplace leaves an existing entry alone, so if two drives shared a bsdName the first would be
    // kept and the second dropped silently. The map holds copies, which lets the result outlive
    // the device tree it was read from.
    for (const auto& drive : drives) found.emplace(drive.bsdName, drive);
    return found;
}

// The simulated Mac: fixtures/machines/workstation.json.
std::map<std::string, Drive> macDrives()
{
    auto machine = Platform::SimulatedMachine::load(TestSupport::fixturePath("machines/workstation.json"));
    EXPECT_TRUE(machine.ok());
    // The fatal ASSERT macros need a function that returns void, so a failed load is recorded with
    // EXPECT and then answered with an empty map. The caller's contains() checks turn that into a
    // clean stop instead of a dereference of a failed result.
    if (!machine.ok()) return {};
    auto tree = Platform::DeviceTree::forMachine(Platform::Machine::simulated(machine.value()));
    EXPECT_TRUE(tree.ok());
    if (!tree.ok()) return {};
    // The first star opens the result and the second the pointer inside it.
    return byName(Discovery(**tree).allDrives());
}

// The Linux host: the same drives in fixtures/sysfs/workstation.
std::map<std::string, Drive> hostDrives()
{
    // The tree is a temporary that lives until the end of this full expression, so allDrives() and
    // the copying in byName() both finish before it is destroyed.
    return byName(Discovery(Platform::HostDeviceTree(TestSupport::workstationRoots("/media/alex/Photos/2024"))).allDrives());
}

// Builds a document with a fixed app name, version and default date, so two documents can differ
// by their source, their mount conventions and the wording in force, and not by when the test ran.
HealthDocument document(const HealthDocument::Source& source, const Platform::MountConventions& conventions)
{
    return HealthDocument::make(source, {"Pelloran", "1.0"}, Support::Date{}, false, conventions);
}

using Field = std::function<std::string(const HealthDocument&)>;

} // namespace

TEST(MachineWording, TheSameDrivesOnAMacAndOnLinux)
{
    const auto mac = macDrives();
    const auto host = hostDrives();

    using Make = std::function<HealthDocument::Source(const Drive&)>;
    // The sources are kept as functions rather than values because the drive differs per machine
    // and the source has to be built while that machine's wording is in force.
    const Make unread = [](const Drive& drive) { return HealthDocument::Source::unread(drive, SMARTStatus::notSupported); };
    const Make readLive = [](const Drive& drive) {
        return HealthDocument::Source::ataLive({}, {}, drive, SMARTStatus::verified, std::nullopt);
    };
    const Field name = [](const HealthDocument& d) { return d.drive.name; };
    const Field connection = [](const HealthDocument& d) { return d.drive.connection; };
    const Field reading = [](const HealthDocument& d) { return d.reading.description; };
    const Field line = [](const HealthDocument& d) { return d.health.line; };

    // One row describes one drive under two disk names, with the single document field to compare
    // and the exact text expected on either machine.
    struct Case {
        const char* what;
        const char* macDisk;
        const char* hostDisk;
        Make source;
        Field field;
        std::string onMac;
        std::string onLinux;
    };
    const Case cases[] = {
        {"the startup disk's name", "disk0", "nvme0n1", unread, name, "Macintosh HD", "root"},
        {"the startup disk's connection", "disk0", "nvme0n1", unread, connection, "Internal", "Internal"},
        {"an unread internal SSD", "disk0", "nvme0n1", unread, reading, "macOS doesn't report this drive's health.",
         "Linux doesn't report this drive's health."},
        {"the SATA disk's name", "disk2", "sda", readLive, name, "Samsung SSD 870 EVO", "Samsung SSD 870 EVO"},
        // Inside the computer on either machine, as the pages say too.
        {"the SATA disk's connection", "disk2", "sda", readLive, connection, "Internal", "Internal"},
        {"the SATA disk read live", "disk2", "sda", readLive, reading,
         "ATA SMART through macOS's own USB storage driver, read live without unmounting anything.",
         "ATA SMART through Linux's own storage driver, read live without unmounting anything."},
        {"the NVMe enclosure's name", "disk4", "sdc", unread, name, "ASM236x series", "ASM236x series"},
        {"the NVMe enclosure without a score", "disk4", "sdc", unread, line,
         "Its USB enclosure has an NVMe bridge, which doesn\u2019t pass the drive\u2019s health data to the Mac, so "
         "there\u2019s no health score.",
         "Its USB enclosure has an NVMe bridge, which doesn\u2019t pass the drive\u2019s health data to the computer, "
         "so there\u2019s no health score."},
        {"the SD card's name", "disk5", "mmcblk0", unread, name, "CAMERA", "CAMERA"},
        {"the SD card's reading", "disk5", "mmcblk0", unread, reading,
         "The card in the Mac's built-in SD reader. SD cards don't share health data with the Mac.",
         "The card in this computer's built-in SD reader. SD cards don't share health data with the computer."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Checked fatally first because at() throws when the key is missing, for example after
        // macDrives() returned an empty map.
        ASSERT_TRUE(mac.contains(c.macDisk));
        ASSERT_TRUE(host.contains(c.hostDisk));
        const Drive& onMac = mac.at(c.macDisk);
        const Drive& onLinux = host.at(c.hostDisk);
        // A differing transport would mean the rows below compare unlike drives, so a text
        // mismatch could not be blamed on the wording.
        EXPECT_EQ(onMac.transport, onLinux.transport) << "the same drive on both machines";
        {
            // The braces end this wording before the host's begins. Source and document are both
            // created inside them: for disk0 read as unread, the description must start with
            // "macOS doesn't report".
            const TestSupport::ScopedWording wording(Support::Wording::mac);
            EXPECT_EQ(c.field(document(c.source(onMac), Platform::MountConventions::mac())), c.onMac);
        }
        {
            // The wording and the mount conventions are switched together, so the document gets a
            // consistent host setup. The same row for nvme0n1 must now start with "Linux doesn't
            // report".
            const TestSupport::ScopedWording wording(Support::Wording::host);
            EXPECT_EQ(c.field(document(c.source(onLinux), Platform::MountConventions::host())), c.onLinux);
        }
    }
}

// Makes two failures once, then reads their descriptions under both wordings.
TEST(MachineWording, UnmountFailuresOnAMacAndOnLinux)
{
    // The simulated arbiter refuses the enclosure's unmount as busy. The host's
    // arbiter (udisks2) cannot run under tests; its refusals are the same failure.
    auto machine = Platform::SimulatedMachine::load(TestSupport::fixturePath("machines/workstation.json"));
    // Fatal, because the machine is dereferenced two lines further down.
    ASSERT_TRUE(machine.ok());
    Support::ManualClock clock;
    // The arbiter and the later wait share one manual clock, so simulated answers and the
    // 30-second limit are measured on the same time.
    auto arbiter = Platform::SimulatedDiskArb::fromMachine(*machine.value(), clock, clock);
    ASSERT_TRUE(arbiter.ok()) << arbiter.error();
    // Made before any wording is put in force. The loop later gets two different sentences from
    // this one object, which requires the description to be worded when it is read and not when
    // the failure is created.
    const auto refused = DiskArb::unmountWhole(*arbiter.value(), clock, "disk4", 30);
    ASSERT_FALSE(refused.ok());
    // The reason is passed without a full stop; description() adds it, as the expected texts show.
    const auto mountRefused = DiskArb::Failure::mountRefused("Not authorized to perform operation");

    struct Case {
        Support::Wording wording;
        std::string unmount;
        std::string mount;
    };
    const Case cases[] = {
        {Support::Wording::mac, "macOS couldn't unmount the drive: Resource busy. Close any open files on it and try again.",
         "macOS couldn't mount the drive again: Not authorized to perform operation."},
        {Support::Wording::host,
         "The system couldn't unmount the drive: Resource busy. Close any open files on it and try again.",
         "The system couldn't mount the drive again: Not authorized to perform operation."},
    };
    // Both failures are reused in each pass, so the wording is the one thing that changes between
    // the two rows.
    for (const auto& c : cases) {
        const TestSupport::ScopedWording wording(c.wording);
        EXPECT_EQ(refused.error().description(), c.unmount);
        EXPECT_EQ(mountRefused.description(), c.mount);
        // Failures that never named the Mac read the same.
        EXPECT_EQ(DiskArb::Failure::timeout().description(), "Timed out waiting for the drive.");
    }
}
