#include "DriveKit/check/USBSteps.h"
#include "Platform/SimulatedMachine.h"
#include "Platform/diskarb/SimulatedDiskArb.h"
#include "Platform/usbhost/SimulatedUSBHost.h"

#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace DriveKit;

namespace {

constexpr std::int64_t jmicron = 284773511593984; // disk7, /Volumes/Archive

// The default steps on usb-hand-over.json, 12 s in: disk7 has arrived
// mounted, and no watcher has looked at it.
class StandardStepsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto loaded = Platform::SimulatedMachine::load(TestSupport::fixturePath("machines/usb-hand-over.json"));
        ASSERT_TRUE(loaded.ok()) << loaded.error().description;
        auto made = Platform::StandIns::forMachine(Platform::Machine::simulated(loaded.value()), clock, clock);
        ASSERT_TRUE(made.ok()) << made.error();
        standIns = made.value();
        arbiter = std::static_pointer_cast<Platform::SimulatedDiskArb>(standIns.arbiter);
        usb = std::static_pointer_cast<Platform::SimulatedUSBHost>(standIns.usbHost);
        services = Checker::Services::of(standIns, clock);
        services.isRoot = [] { return true; };
        clock.advance(std::chrono::seconds(12));
        ASSERT_EQ(arbiter->isMounted("disk7s2"), true);
    }

    bool detached() const
    {
        const auto events = usb->target(jmicron)->events();
        return std::find(events.begin(), events.end(), "detach usb-storage") != events.end();
    }

    Support::ManualClock clock;
    Platform::StandIns standIns;
    std::shared_ptr<Platform::SimulatedDiskArb> arbiter;
    std::shared_ptr<Platform::SimulatedUSBHost> usb;
    Checker::Services services;
    std::vector<std::string> lines;
    Checker::Log log = [this](const std::string& line) { lines.push_back(line); };
};

} // namespace

// The last look before the storage driver lets go: a file system of the
// drive that is mounted (still, or again, say by a desktop's automounter)
// refuses the capture, so nothing it has not written yet is lost.
TEST_F(StandardStepsTest, NothingIsDetachedWhileAVolumeOfTheDriveIsMounted)
{
    const auto steps = Checker::USBSteps::standard(services, log);
    auto refused = steps.capture(jmicron);
    ASSERT_FALSE(refused.ok());
    const auto* failure = std::get_if<Checker::Failure>(&refused.error());
    ASSERT_NE(failure, nullptr) << Checker::describe(refused.error());
    EXPECT_EQ(failure->kind(), Checker::Failure::Kind::busy);
    EXPECT_EQ(failure->text(), "Mounted when the device was to be taken over: /Volumes/Archive");
    EXPECT_FALSE(detached());
    EXPECT_TRUE(usb->target(jmicron)->kernelDriverAttached());
    EXPECT_EQ(arbiter->isMounted("disk7s2"), true);

    // Unmounted through the arbiter, the same device is taken and given back.
    ASSERT_TRUE(steps.unmountWhole("disk7").ok());
    EXPECT_TRUE(steps.stillMounted("disk7").empty());
    auto taken = steps.capture(jmicron);
    ASSERT_TRUE(taken.ok()) << Checker::describe(taken.error());
    EXPECT_TRUE(detached());
    taken.value()->release();
    EXPECT_TRUE(usb->target(jmicron)->kernelDriverAttached());
}

TEST_F(StandardStepsTest, ProbesAndLooksAnswerForTheMachine)
{
    clock.advance(std::chrono::seconds(30)); // disk9 (Notes) has arrived too
    const auto steps = Checker::USBSteps::standard(services, log);
    EXPECT_EQ(steps.openFileHolders({"/Volumes/Notes", "/Volumes/Archive"}),
              (std::vector<std::string>{"Preview (PID 512) has /Volumes/Notes/todo.txt open",
                                        "zsh (PID 640) has its working folder at /Volumes/Notes/drafts"}));
    EXPECT_EQ(steps.stillMounted("disk7"), (std::vector<std::string>{"/Volumes/Archive"}));
    EXPECT_TRUE(steps.stillMounted("disk99").empty()) << "a disk not found holds nothing";
    Drive archive;
    archive.bsdName = "disk7";
    Volume volume;
    volume.bsdName = "disk7s2";
    volume.mountPoint = "/Volumes/Archive";
    archive.volumes.push_back(volume);
    EXPECT_FALSE(steps.backupRunning(archive)) << "Time Machine is idle on this machine";
}
