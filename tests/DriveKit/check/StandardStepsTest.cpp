#include "DriveKit/check/USBSteps.h"
#include "Platform/SimulatedMachine.h"
#include "Platform/diskarb/SimulatedDiskArb.h"
#include "Platform/usbhost/SimulatedUSBHost.h"

#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>

using namespace DriveKit;

namespace {

constexpr std::int64_t jmicron = 284773511593984; // disk7, /Volumes/Archive

// The media entry of a whole disk or volume of that name in a machine file's device tree, or null.
nlohmann::json* mediaNamed(nlohmann::json& entry, const std::string& name)
{
    if (entry.is_object() && entry.value("properties", nlohmann::json::object()).value("BSD Name", "") == name) return &entry;
    if (const auto children = entry.find("children"); entry.is_object() && children != entry.end()) {
        for (auto& child : *children) {
            if (auto* found = mediaNamed(child, name)) return found;
        }
    }
    return nullptr;
}

// The default steps on usb-hand-over.json (changed first by the test, when it
// needs), 12 s in: disk7 has arrived mounted, and no watcher has looked at it.
class StandardStepsTest : public ::testing::Test {
protected:
    void SetUp() override { start({}); }

    void start(const std::function<void(nlohmann::json&)>& change)
    {
        const auto file = TestSupport::fixturePath("machines/usb-hand-over.json");
        auto json = nlohmann::json::parse(TestSupport::readFile(file));
        if (change) change(json);
        auto loaded = Platform::SimulatedMachine::parse(json.dump(), file);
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

// The last look also finds what holds the disk without any file on its
// volumes: a program that uses the disk's own device nodes (a dd, a
// partitioner) and storage built on the disk since the check began. Either
// refuses the detach and is named; device files of other disks are no matter.
TEST_F(StandardStepsTest, NothingIsDetachedWhileAProgramHoldsTheDiskOrStorageIsBuiltOnIt)
{
    const auto holding = [](std::string command, std::int64_t pid, std::vector<std::string> files) {
        return [=](nlohmann::json& machine) {
            machine["openFiles"]["processes"].push_back({{"pid", pid}, {"command", command}, {"files", files}});
        };
    };
    struct Case {
        const char* name;
        std::function<void(nlohmann::json&)> change;
        std::optional<Checker::Failure> refusal; // nothing: the device is taken
    };
    const Case cases[] = {
        {"dd reads the whole disk", holding("dd", 4242, {"/dev/disk7"}),
         Checker::Failure::busy("dd (PID 4242) has /dev/disk7 open")},
        {"a partitioner holds a volume's node", holding("parted", 77, {"/dev/null", "/dev/disk7s2"}),
         Checker::Failure::busy("parted (PID 77) has /dev/disk7s2 open")},
        {"storage is built on the disk",
         [](nlohmann::json& machine) {
             for (auto& entry : machine["deviceTree"]["entries"]) {
                 if (auto* media = mediaNamed(entry, "disk7")) media->at("properties")["Stacked Layers"] = {"dm-0"};
             }
         },
         Checker::Failure::unsafe({"storage the system is using is built on it (encryption, LVM or RAID)"})},
        {"another disk's node is no matter", holding("dd", 4242, {"/dev/disk70", "/dev/disk6s1"}), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        start(c.change);
        const auto steps = Checker::USBSteps::standard(services, log);
        ASSERT_TRUE(steps.unmountWhole("disk7").ok());
        auto taken = steps.capture(jmicron);
        if (!c.refusal) {
            ASSERT_TRUE(taken.ok()) << Checker::describe(taken.error());
            EXPECT_TRUE(detached());
            taken.value()->release();
            EXPECT_TRUE(usb->target(jmicron)->kernelDriverAttached());
            continue;
        }
        ASSERT_FALSE(taken.ok());
        const auto* failure = std::get_if<Checker::Failure>(&taken.error());
        ASSERT_NE(failure, nullptr) << Checker::describe(taken.error());
        EXPECT_EQ(*failure, *c.refusal);
        EXPECT_FALSE(detached());
        EXPECT_TRUE(usb->target(jmicron)->kernelDriverAttached());
    }
}
