/*
 * Runs whole quick scans on simulated enclosures loaded from a JSON machine description. A disk is
 * opened by name, its read limit is looked up, and both go to the scan, whose result is compared
 * with figures worked out beforehand. One manual clock serves the devices and the scan, so the
 * timings and speeds are exact and repeatable.
 */
#include "DriveKit/scan/BlockDeviceDrive.h"
#include "DriveKit/scan/ReadLimit.h"
#include "DriveKit/scan/SurfaceScan.h"

#include "Platform/blockdevice/BlockDevices.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

using namespace DriveKit::SurfaceScan;
using State = DriveKit::ScanMap::State;

namespace {

// The clock is declared before the devices that are built with it, so it exists first and is
// destroyed after this member.
struct MachineScan {
    Support::ManualClock clock;
    std::shared_ptr<const Platform::BlockDevices> devices;

    MachineScan()
    {
        auto machine = Platform::SimulatedMachine::load(TestSupport::fixturePath("machines/scan.json"));
        EXPECT_TRUE(machine.ok());
        devices = Platform::BlockDevices::forMachine(Platform::Machine::simulated(machine.value()), clock);
    }

    // The stop callback always answers false, so a scan ends only by finishing or because of the
    // drive. EXPECT is used because the ASSERT macros need a function that returns void.
    Result quickScan(const char* name)
    {
        auto drive = DriveKit::BlockDeviceDrive::open(*devices, name);
        EXPECT_TRUE(drive.ok());
        return run(*drive.value(), Mode::quick, DriveKit::ReadLimit::maxBytes(*devices, name), [] { return false; },
                   nullptr, clock);
    }
};

} // namespace

TEST(MachineScan, QuickScansOfTheSampleEnclosures)
{
    MachineScan machine;

    const auto tired = machine.quickScan("disk4");
    EXPECT_TRUE(tired.finished());
    EXPECT_FALSE(tired.stopped);
    EXPECT_EQ(tired.reads, (Reads{false, 524288}));
    EXPECT_EQ(tired.slowReads, 8); // reads 512 to 519 cross the slow patch
    for (std::int64_t read = 512; read < 520; ++read) EXPECT_EQ(tired.map->state(read), State::slow) << read;
    // With 512-byte blocks a 64 KiB piece is 128 blocks, so the sixth starts 5 x 128 = 640 blocks
    // into the read, which itself starts at 731959384.
    EXPECT_EQ(tired.unreadable, (std::vector<std::uint64_t>{731960024})); // the sixth 64 KiB piece of read 1498
    EXPECT_EQ(tired.map->state(1498), State::unreadable);
    EXPECT_EQ(tired.map->speed(0), 158); // 524288 bytes in 0.4 ms + 2.91 ms (at 180 MB/s)

    const auto givingUp = machine.quickScan("disk5");
    EXPECT_EQ(givingUp.stopped, "The enclosure stopped answering.");
    // The reads made before the stop still count, and the stop itself isn't booked as a failed
    // read.
    EXPECT_EQ(givingUp.readsDone, 300);
    EXPECT_EQ(givingUp.failedReads, 0);

    const auto narrow = machine.quickScan("disk6");
    EXPECT_TRUE(narrow.finished());
    EXPECT_EQ(narrow.reads, (Reads{true, 65536}));
    EXPECT_EQ(narrow.blockSize, 4096);
    EXPECT_EQ(narrow.bytesRead, 2048u * 65536u);
}

TEST(MachineScan, OpensOnlyPlainDiskNamesOfTheMachine)
{
    MachineScan machine;
    for (const auto* name : {"disk9", "../disk4", "disk4/..", "DISK4", ""}) {
        EXPECT_FALSE(DriveKit::BlockDeviceDrive::open(*machine.devices, name).ok()) << name;
    }
}
