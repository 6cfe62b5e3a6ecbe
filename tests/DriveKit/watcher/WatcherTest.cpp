#include "DriveKit/discovery/Discovery.h"
#include "DriveKit/watcher/Watcher.h"
#include "Platform/SimulatedMachine.h"
#include "Platform/devicetree/DeviceTree.h"
#include "Platform/diskarb/SimulatedDiskArb.h"
#include "Platform/smart/SMARTClients.h"

#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

using namespace DriveKit;
using namespace std::chrono_literals;
using Platform::SimulatedDiskArb;

namespace {

// An arbiter that hands the test the watcher's callbacks, to call them directly.
struct CapturingArbiter final : Platform::DiskArb {
    Callbacks callbacks;
    Support::Result<RequestID, StartFailure> unmountWhole(std::string_view, Completion) override
    {
        return Support::failure(StartFailure{});
    }
    Support::Result<RequestID, StartFailure> mountWhole(std::string_view, Completion) override
    {
        return Support::failure(StartFailure{});
    }
    void cancel(RequestID) override {}
    Support::Result<std::unique_ptr<Registration>, std::string> watch(Callbacks given) override
    {
        callbacks = std::move(given);
        return std::make_unique<Registration>();
    }
};

// arrivals.json on a fake clock. Its timeline (seconds after start):
//   attached from the start: disk0 (internal SSD), disk8 (USB, Photos mounted)
//   1 disk4 (SD card) arrives · 5 disk2 (Thunderbolt NVMe) · 10 disk6 (USB at
//   location 0x01100000) · 10.5 its volume tries to mount · 11/11.5 disk8's
//   volume is unmounted and mounted · 12/13 disk6 leaves and comes back ·
//   20/25 disk4 leaves and comes back · 30 disk10 (USB, RAID member) ·
//   40/41 disk6 leaves and comes back, 41.5 its volume mounts.
//
// Checks run on the fake clock too, so a check runs the moment its drive
// arrives and takes no time; a test that needs a check under way while the
// timeline plays queues checks on `pendingChecks` and runs them itself.
class WatcherTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto loaded = Platform::SimulatedMachine::load(TestSupport::fixturePath("machines/arrivals.json"));
        ASSERT_TRUE(loaded.ok()) << loaded.error().description;
        machine = loaded.value();
        auto tree = Platform::DeviceTree::forMachine(Platform::Machine::simulated(machine));
        ASSERT_TRUE(tree.ok()) << tree.error();
        devices = std::shared_ptr<const Platform::DeviceTree>(std::move(tree).value());
        auto made = SimulatedDiskArb::fromMachine(*machine, clock, clock);
        ASSERT_TRUE(made.ok()) << made.error();
        arbiter = made.value();

        mac.describe = [this](const std::string& name) { return Discovery::drive(devices->snapshot(), name); };
        mac.isRoot = [this] { return root; };
        mac.check = [this](const Drive& drive, const Watcher::Log& log, const Watcher::Release& release) {
            checked.push_back(drive.bsdName);
            log("checking " + drive.bsdName);
            if (during) during(drive, release);
            return Watcher::CheckResult(Support::failure(Watcher::CheckFailure{Watcher::CheckFailure::Kind::readFailed,
                                                                              "read " + drive.bsdName}));
        };
    }

    std::unique_ptr<Watcher> makeWatcher(std::shared_ptr<Platform::DiskArb> given, Support::Scheduler* checkQueue)
    {
        Watcher::Services services{std::move(given), devices, clock, checkQueue};
        return std::make_unique<Watcher>(
            services, [this](const std::string& line) { lines.push_back(line); },
            [this](const Watcher::CheckResult& result, const Drive& drive) {
                handled.push_back(drive.bsdName + ": " + (result.ok() ? "report" : result.error().description));
            },
            mac);
    }

    void startWatching(Support::Scheduler* checkQueue = nullptr)
    {
        watcher = makeWatcher(arbiter, checkQueue ? checkQueue : &clock);
        ASSERT_TRUE(watcher->start().ok());
    }

    // Moves the clock to `seconds` after the start.
    void at(double seconds)
    {
        const auto target = start + std::chrono::duration_cast<Support::Duration>(std::chrono::duration<double>(seconds));
        clock.advance(target - clock.uptime());
    }

    long linesSaying(const std::string& line) const { return std::count(lines.begin(), lines.end(), line); }

    Support::ManualClock clock;
    Support::Duration start = clock.uptime();
    Support::ManualClock pendingChecks; // a check queue that runs only when told
    std::shared_ptr<const Platform::SimulatedMachine> machine;
    std::shared_ptr<const Platform::DeviceTree> devices;
    std::shared_ptr<SimulatedDiskArb> arbiter;
    Watcher::Mac mac;
    bool root = true;
    // What a check does while it runs, after its first line.
    std::function<void(const Drive&, const Watcher::Release&)> during;
    std::vector<std::string> lines, checked, handled;
    std::unique_ptr<Watcher> watcher;
};

const Platform::Dissenter checking{0xF8DA0002, std::string("Pelloran is checking this drive")};
const std::string watching = "Watching for drives. Plug one in.";
const std::string usbArrival = "Samsung SSD 980 1TB connected over USB. Checking before it mounts…";

} // namespace

TEST_F(WatcherTest, NotesDrivesOfTheFirstTwoSecondsWithoutCheckingThem)
{
    startWatching();
    at(1.999);
    EXPECT_TRUE(lines.empty()) << "disk0, disk8 (attached) and disk4 (at 1 s) are only noted";
    at(2);
    EXPECT_EQ(lines, (std::vector<std::string>{watching}));
    at(4.9);
    EXPECT_TRUE(checked.empty());
    EXPECT_EQ(arbiter->isMounted("disk4s1"), true) << "nothing is held back before the grace ends";

    // disk4, noted in the grace period, leaves at 20 s and comes back at 25 s:
    // a new arrival, checked like any other.
    at(24.9);
    EXPECT_EQ(std::count(checked.begin(), checked.end(), "disk4"), 0);
    at(25);
    EXPECT_EQ(checked.back(), "disk4");
    EXPECT_EQ(linesSaying("SDXC Reader connected. Checking…"), 1);
}

TEST_F(WatcherTest, QueuesOneCheckPerArrivalInArrivalOrder)
{
    startWatching();
    at(9);
    EXPECT_EQ(lines, (std::vector<std::string>{watching, "Samsung SSD 990 PRO 2TB connected. Checking…", "checking disk2"}));
    EXPECT_EQ(checked, (std::vector<std::string>{"disk2"}));
    EXPECT_EQ(handled, (std::vector<std::string>{"disk2: read disk2"}));
    EXPECT_EQ(arbiter->isMounted("disk2s2"), true) << "only USB drives are held back from mounting";

    // Each arrival after a disk left is a new drive, even under a name seen
    // before: disk6 at 10, 13 and 41 s, disk4 at 25 s. disk0 and disk8 stay
    // attached and are never checked; disk10 may not be taken over.
    at(50);
    EXPECT_EQ(checked, (std::vector<std::string>{"disk2", "disk6", "disk6", "disk4", "disk6"}));
    EXPECT_EQ(handled, (std::vector<std::string>{"disk2: read disk2", "disk6: read disk6", "disk6: read disk6",
                                                 "disk4: read disk4", "disk6: read disk6"}));
    EXPECT_EQ(linesSaying(usbArrival), 3);
}

TEST_F(WatcherTest, RemembersSeenNamesUntilTheirDiskLeaves)
{
    auto capturing = std::make_shared<CapturingArbiter>();
    auto own = makeWatcher(capturing, &clock);
    ASSERT_TRUE(own->start().ok());
    auto& callbacks = capturing->callbacks;
    const Platform::DiskArb::DiskEvent disk2{"disk2", true};

    callbacks.diskAppeared(disk2); // reported with the disks attached at registration
    clock.advance(2s);
    callbacks.diskAppeared(disk2); // the arbiter tells of it again: still the same drive
    clock.advance(0s);
    EXPECT_TRUE(checked.empty());

    callbacks.diskDisappeared({"disk2s2", false}); // a partition leaving is not the disk leaving
    callbacks.diskAppeared(disk2);
    clock.advance(0s);
    EXPECT_TRUE(checked.empty());

    callbacks.diskDisappeared(disk2);
    callbacks.diskAppeared(disk2);
    callbacks.diskAppeared(disk2);
    clock.advance(0s);
    EXPECT_EQ(checked, (std::vector<std::string>{"disk2"}));

    // Partitions and malformed names are not drives arriving.
    callbacks.diskAppeared({"disk8s1", false});
    callbacks.diskAppeared({"../disk8", true});
    clock.advance(0s);
    EXPECT_EQ(checked, (std::vector<std::string>{"disk2"}));
}

TEST_F(WatcherTest, HoldsAUSBDriveBackFromMountingWhileItIsChecked)
{
    std::vector<std::optional<Platform::Dissenter>> mountsDuringCheck;
    during = [&](const Drive& drive, const Watcher::Release&) {
        if (drive.bsdName == "disk6") mountsDuringCheck.push_back(arbiter->attemptMount("disk6s2"));
    };
    startWatching(&pendingChecks);
    at(11.9);
    EXPECT_EQ(lines, (std::vector<std::string>{watching, "Samsung SSD 990 PRO 2TB connected. Checking…", usbArrival}));
    EXPECT_EQ(pendingChecks.pendingTasks(), 2u) << "disk2's and disk6's checks wait their turn";
    // The system tried to mount disk6's volume at 10.5 s, while its check was queued: refused.
    const auto refused = arbiter->refusedMounts();
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_EQ(refused[0].volume, (Platform::DiskArb::MountEvent{"disk6s2", "/Volumes/Work"}));
    EXPECT_EQ(refused[0].dissenter, checking);
    EXPECT_EQ(refused[0].at - start, 10500ms);
    EXPECT_EQ(arbiter->isMounted("disk8s1"), true) << "another USB device's volume mounted normally at 11.5 s";

    pendingChecks.advance(0s);
    EXPECT_EQ(checked, (std::vector<std::string>{"disk2", "disk6"}));
    EXPECT_EQ(handled, (std::vector<std::string>{"disk2: read disk2", "disk6: read disk6"}));
    EXPECT_EQ(mountsDuringCheck, (std::vector<std::optional<Platform::Dissenter>>{checking}))
        << "held for the whole check when it never releases the drive";

    // The check is over: the drive may mount.
    EXPECT_EQ(arbiter->attemptMount("disk6s2"), std::nullopt);
    EXPECT_EQ(arbiter->isMounted("disk6s2"), true);
}

TEST_F(WatcherTest, ACheckThatReleasesTheDriveLetsItMountAndItsReturnIsNoNewArrival)
{
    std::optional<Platform::Dissenter> mountAfterRelease{Platform::Dissenter{}};
    during = [&](const Drive& drive, const Watcher::Release& release) {
        if (drive.bsdName != "disk6") return;
        release();
        mountAfterRelease = arbiter->attemptMount("disk6s2");
        // The hand-over gave the device back: disk6 leaves at 12 s and comes
        // back at 13 s while this check is still running.
        at(14);
    };
    startWatching(&pendingChecks);
    at(11);
    pendingChecks.advance(0s);
    EXPECT_EQ(mountAfterRelease, std::nullopt) << "released before the check ended";
    EXPECT_EQ(checked, (std::vector<std::string>{"disk2", "disk6"}));
    EXPECT_EQ(pendingChecks.pendingTasks(), 0u) << "disk6's return during its own check is not checked";
    EXPECT_EQ(linesSaying(usbArrival), 1);

    // Once the check has ended, the drive leaving and coming back (40/41 s) is a new arrival.
    at(42);
    EXPECT_EQ(linesSaying(usbArrival), 2);
    EXPECT_EQ(pendingChecks.pendingTasks(), 2u) << "disk4's (25 s) and disk6's (41 s)";
    EXPECT_EQ(arbiter->isMounted("disk6s2"), false) << "held again at 41.5 s";
}

TEST_F(WatcherTest, AUSBDriveWithoutRootGetsOneLineAndIsNotHeld)
{
    root = false;
    startWatching();
    at(11);
    EXPECT_EQ(linesSaying("Samsung SSD 980 1TB connected. Run the watcher with sudo to check USB drives."), 1);
    EXPECT_EQ(checked, (std::vector<std::string>{"disk2"}));
    EXPECT_TRUE(arbiter->refusedMounts().empty());
    EXPECT_EQ(arbiter->isMounted("disk6s2"), true);
}

TEST_F(WatcherTest, IgnoresAUSBDriveThatMustNotBeTakenOverSilently)
{
    startWatching();
    at(29);
    const auto linesBefore = lines.size();
    const auto checkedBefore = checked.size();
    at(31); // disk10, a member of a software RAID set, arrives at 30 s
    EXPECT_EQ(lines.size(), linesBefore);
    EXPECT_EQ(checked.size(), checkedBefore);
}

TEST_F(WatcherTest, RefusesOnlyMountsBelowAHeldUSBDevice)
{
    auto capturing = std::make_shared<CapturingArbiter>();
    auto own = makeWatcher(capturing, &clock);
    ASSERT_TRUE(own->start().ok());
    auto& callbacks = capturing->callbacks;
    const auto ask = [&](const char* volume) { return callbacks.approveMount({volume, "/Volumes/x"}); };

    EXPECT_EQ(ask("disk6s2"), std::nullopt) << "nothing held";
    clock.advance(2s);
    callbacks.diskAppeared({"disk6", true}); // held from here until its check has run
    EXPECT_EQ(ask("disk6s2"), checking);
    EXPECT_EQ(ask("disk6"), checking) << "the whole disk's own volume too";
    EXPECT_EQ(ask("disk8s1"), std::nullopt) << "another USB device";
    EXPECT_EQ(ask("disk2s2"), std::nullopt) << "not on USB";
    EXPECT_EQ(ask("disk99s1"), std::nullopt) << "not in the device tree";
    clock.advance(0s); // the check runs and ends
    EXPECT_EQ(checked, (std::vector<std::string>{"disk6"}));
    EXPECT_EQ(ask("disk6s2"), std::nullopt);
}

TEST_F(WatcherTest, StartsOnce)
{
    startWatching();
    const auto again = watcher->start();
    ASSERT_FALSE(again.ok());
    EXPECT_EQ(again.error(), "the watcher is already started");
}

TEST_F(WatcherTest, GoesQuietWhenReleased)
{
    startWatching();
    at(9.99);
    const auto seen = lines;
    watcher.reset();
    at(60);
    EXPECT_EQ(lines, seen) << "no arrival lines once released";
    EXPECT_EQ(checked, (std::vector<std::string>{"disk2"}));
    EXPECT_TRUE(arbiter->refusedMounts().empty()) << "a released watcher refuses no mounts";
}

TEST_F(WatcherTest, DropsQueuedChecksAndWaitsForTheRunningOneWhenReleased)
{
    // Checks run on the watcher's own worker thread here; the arbiter's events on the fake clock.
    std::promise<void> running, finish;
    auto finished = finish.get_future().share();
    std::atomic<int> checks{0};
    std::atomic<int> probesHeard{0};
    mac.check = [&](const Drive& drive, const Watcher::Log& log, const Watcher::Release&) -> Watcher::CheckResult {
        if (checks++ == 0) {
            running.set_value();
            // The check goes on only once the release has shut the watcher's
            // gate (a probe line no longer reaches the owner), however late
            // the releasing thread gets to run: otherwise the queued check
            // could start before the release began, on a busy machine.
            for (;;) {
                const int before = probesHeard.load();
                log("probe");
                if (probesHeard.load() == before) break;
                std::this_thread::sleep_for(1ms);
            }
            finished.wait();
        }
        log("late line from " + drive.bsdName);
        return Support::failure(Watcher::CheckFailure{Watcher::CheckFailure::Kind::readFailed, "x"});
    };
    std::mutex mutex;
    std::vector<std::string> heard;
    auto own = std::make_unique<Watcher>(
        Watcher::Services{arbiter, devices, clock, nullptr},
        [&](const std::string& line) {
            if (line == "probe") {
                ++probesHeard;
                return;
            }
            std::lock_guard lock(mutex);
            heard.push_back(line);
        },
        [&](const Watcher::CheckResult&, const Drive& drive) {
            std::lock_guard lock(mutex);
            heard.push_back("handled " + drive.bsdName);
        },
        mac);
    ASSERT_TRUE(own->start().ok());
    at(10); // disk2's check is running (blocked); disk6's is queued behind it
    running.get_future().wait();

    auto released = std::async(std::launch::async, [&] { own.reset(); });
    EXPECT_EQ(released.wait_for(50ms), std::future_status::timeout) << "release waits for the running check";
    finish.set_value();
    released.wait();
    EXPECT_EQ(checks.load(), 1) << "the queued check was dropped";
    std::lock_guard lock(mutex);
    for (const auto& line : heard) {
        EXPECT_EQ(line.find("late line"), std::string::npos) << "nothing reaches the owner once release began";
        EXPECT_EQ(line.find("handled"), std::string::npos);
    }
}

TEST_F(WatcherTest, TheLibrarysOwnCheckReadsNVMeAndExplainsTheRest)
{
    Checker::Services checks;
    checks.tree = devices;
    checks.arbiter = arbiter;
    checks.smart = Platform::SMARTClients::forMachine(Platform::Machine::simulated(machine));
    checks.clock = &clock;
    checks.isRoot = [] { return false; }; // USB drives are checked end to end in WatcherHandOverTest
    auto standard = Watcher::standardMac(checks);
    std::vector<std::string> results;
    Watcher::Services services{arbiter, devices, clock, &clock};
    Watcher own(
        services, [this](const std::string& line) { lines.push_back(line); },
        [&](const Watcher::CheckResult& result, const Drive& drive) {
            if (result.ok()) {
                results.push_back(drive.bsdName + ": " + result.value().source + " report, " +
                                  std::to_string(result.value().findings.size()) + " findings");
                EXPECT_EQ(result.value().drive.bsdName, drive.bsdName);
            } else {
                results.push_back(drive.bsdName + ": " + result.error().description);
                EXPECT_EQ(result.error().kind, Watcher::CheckFailure::Kind::unsupported);
            }
        },
        standard);
    ASSERT_TRUE(own.start().ok());
    at(26);
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[0].rfind("disk2: NVMe SMART report", 0), 0u) << results[0];
    EXPECT_EQ(results[1], "disk4: Pelloran can't read health data from this kind of connection yet.");
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Reading NVMe SMART…"), lines.end());
    EXPECT_EQ(linesSaying("Samsung SSD 980 1TB connected. Run the watcher with sudo to check USB drives."), 2)
        << "disk6 at 10 s and 13 s, the services' own root test saying no";
}
