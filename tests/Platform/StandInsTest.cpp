/*
 * Checks that the parts StandIns makes for one machine act together: what happens to a disk
 * through the arbiter or the USB host shows in the device tree. Simulated builds the parts from a
 * fixture on a manual clock, and the tests advance that clock and ask for the state of a volume
 * after each step. No real time passes, so the delays can be checked to the exact moment. The last
 * test looks at the set made for the host.
 */
#include "Platform/StandIns.h"

#include "Platform/SimulatedMachine.h"
#include "Platform/diskarb/SimulatedDiskArb.h"

#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// usb-hand-over.json: disk7 (JMicron at 284773511593984, volume Archive) appears mounted at 10 s;
// once its device is given back it appears after 1.5 s and mounts 2 s later.
constexpr std::int64_t jmicron = 284773511593984;

struct Simulated {
    Support::ManualClock clock;
    Platform::StandIns standIns;
    std::shared_ptr<Platform::SimulatedDiskArb> arbiter;

    Simulated()
    {
        auto loaded = Platform::SimulatedMachine::load(TestSupport::fixturePath("machines/usb-hand-over.json"));
        EXPECT_TRUE(loaded.ok());
        auto made = Platform::StandIns::forMachine(Platform::Machine::simulated(loaded.value()), clock, clock);
        EXPECT_TRUE(made.ok()) << (made.ok() ? "" : made.error());
        standIns = made.value();
        // The cast is unchecked: it relies on a simulated machine being given a SimulatedDiskArb.
        // The tests need that type for calls such as isAttached.
        arbiter = std::static_pointer_cast<Platform::SimulatedDiskArb>(standIns.arbiter);
    }

    // "absent", "unmounted" or the mount point of the volume in a fresh snapshot.
    std::string volume(const std::string& name) const
    {
        // Taken anew on every call, so the answer reflects the clock and the arbiter at that
        // moment.
        const auto snapshot = standIns.tree->snapshot();
        const auto* entry = snapshot.matchingBSDName(name);
        if (!entry) return "absent";
        // An entry without a volume path also ends here, which is why the whole disk disk7 reads
        // "unmounted" even while its volume disk7s2 is mounted.
        if (!entry->disk || !entry->disk->volumePath) return "unmounted";
        return *entry->disk->volumePath;
    }
};

} // namespace

TEST(StandIns, TheSimulatedTreeFollowsTheArbiter)
{
    Simulated machine;
    EXPECT_EQ(machine.volume("disk7"), "absent") << "not attached before 10 s";
    EXPECT_EQ(machine.volume("disk7s2"), "absent");
    EXPECT_EQ(machine.volume("disk0s2"), "/") << "what the arbiter does not list stays as written";
    machine.clock.advance(10s);
    EXPECT_EQ(machine.volume("disk7"), "unmounted");
    EXPECT_EQ(machine.volume("disk7s2"), "/Volumes/Archive");
    ASSERT_TRUE(machine.arbiter->unmountWhole("disk7", [](std::optional<Platform::Dissenter>) {}).ok());
    // Moves no time, but lets work already due on the clock run before the tree is asked again.
    machine.clock.advance(0s);
    EXPECT_EQ(machine.volume("disk7s2"), "unmounted");
}

TEST(StandIns, ACaptureTakesTheDiskAwayAndGivingItBackBringsItBackMounted)
{
    Simulated machine;
    machine.clock.advance(10s);
    Platform::USBHost::OpenOptions options;
    options.capture = true;
    auto device = machine.standIns.usbHost->open(jmicron, options);
    ASSERT_TRUE(device.ok());
    const auto nubs = (*device)->interfaceNubs();
    ASSERT_FALSE(nubs.empty());
    auto interface = (*device)->openInterface(nubs.front(), Platform::USBDevice::InterfaceOpening::plain);
    ASSERT_TRUE(interface.ok());
    machine.clock.advance(0s);
    EXPECT_FALSE(machine.arbiter->isAttached("disk7"));
    EXPECT_EQ(machine.volume("disk7s2"), "absent") << "the storage driver let go: the disk left";

    (*interface)->destroy();
    // Destroying the interface is enough to start the return; the device object stays until the
    // end of the test. 1400 ms stops short of the 1.5 s, and the next 100 ms reach it exactly.
    machine.clock.advance(1400ms);
    EXPECT_EQ(machine.volume("disk7"), "absent");
    machine.clock.advance(100ms);
    EXPECT_EQ(machine.volume("disk7s2"), "unmounted") << "back after 1.5 s";
    // The mount delay counts from the disk's return, not from the release: 1900 ms and 100 ms make
    // the 2 s, 3.5 s after the interface went.
    machine.clock.advance(1900ms);
    EXPECT_EQ(machine.volume("disk7s2"), "unmounted");
    machine.clock.advance(100ms);
    EXPECT_EQ(machine.volume("disk7s2"), "/Volumes/Archive") << "mounted 2 s later";
    (*device)->destroy();
}

TEST(StandIns, TheHostsAreLinuxsOwn)
{
    Support::ManualClock clock;
    auto made = Platform::StandIns::forMachine(Platform::Machine::host(), clock, clock);
    ASSERT_TRUE(made.ok());
    EXPECT_TRUE(made->tree && made->arbiter && made->usbHost && made->smart && made->backups && made->openFiles);
    EXPECT_FALSE(made->backups->isRunning(1s)) << "no Time Machine on Linux";
    // The line with all the members only shows that they are set; the cast also proves the
    // concrete type behind openFiles.
    EXPECT_NE(dynamic_cast<const Platform::HostOpenFiles*>(made->openFiles.get()), nullptr);
}
