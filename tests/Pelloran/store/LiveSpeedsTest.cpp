/*
 * Checks how DriveStore turns block counters into live speeds, history and peaks, and when it
 * samples at all. Tests set fake counters, register a viewer, drain the queue for the first sample
 * and advance the clock for the next ones; a rate needs two samples of the same disk. The last two
 * tests swap the counters for those of a simulated machine file and of the computer the test runs
 * on.
 */
#include "StoreWorld.h"

#include "Platform/smart/BlockStatistics.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace Pelloran;
using namespace StoreWorld;

namespace {

// Its last argument is the disk name under which the counters are set and the speeds, history and
// peaks are looked up.
const DriveSummary internal = drive("SSD", Kind::internalSSD, Tier::healthy, "disk0");

std::unique_ptr<DriveStore> storeWith(World& world, std::vector<DriveSummary> drives)
{
    auto store = world.make();
    world.attached = std::move(drives);
    // Setting the attached drives isn't enough: the store takes them over in a refresh, and
    // without them it would have no disk to sample.
    world.refresh(*store);
    return store;
}

} // namespace

TEST(LiveSpeeds, RatesFromTwoSamplesOfTheBlockCounters)
{
    World world;
    auto store = storeWith(world, {internal});
    world.blocks->set("disk0", 1'000'000, 5'000'000);
    store->addLiveViewer();
    world.queue.drain();
    EXPECT_TRUE(store->samplerRunning());
    EXPECT_TRUE(store->speeds().empty()) << "the first step only keeps the counters";

    // One second later, reads have grown from 1,000,000 to 3,000,000 and writes from 5,000,000 to
    // 5,500,000, which gives 2,000,000 and 500,000 bytes a second.
    world.blocks->set("disk0", 3'000'000, 5'500'000);
    world.advance(1.0);
    EXPECT_EQ(store->speeds().at("disk0"), (Speed{2'000'000, 500'000}));
    const auto& line = store->history().at("disk0");
    // The history is filled up with zeros in front, so it has its full length from the first rate
    // on and the newest value is at the back.
    ASSERT_EQ(line.size(), DriveStore::historyLength) << "59 zeros and the first rate";
    EXPECT_EQ(line.front(), Speed{});
    EXPECT_EQ(line.back(), (Speed{2'000'000, 500'000}));
    EXPECT_EQ(store->peaks().at("disk0"), (Speed{2'000'000, 500'000}));

    // Reads grow by 500,000 and writes by 4,000,000. The read peak stays at the 2,000,000 of the
    // step before, so the peak pairs values from two different samples.
    world.blocks->set("disk0", 3'500'000, 9'500'000);
    world.advance(1.0);
    EXPECT_EQ(store->peaks().at("disk0"), (Speed{2'000'000, 4'000'000})) << "each direction's own highest";

    // Lower counters than last time clear the peaks and leave the last speed standing. They also
    // become the new base: the next step counts from 10 to 1,010 and gives 1,000.
    world.blocks->set("disk0", 10, 10); // the disk came back: counters start over
    world.advance(1.0);
    EXPECT_EQ(store->peaks().at("disk0"), Speed{});
    EXPECT_EQ(store->speeds().at("disk0"), (Speed{500'000, 4'000'000})) << "no rate from a reset";
    world.blocks->set("disk0", 1'010, 10);
    world.advance(1.0);
    EXPECT_EQ(store->speeds().at("disk0"), (Speed{1'000, 0}));
}

TEST(LiveSpeeds, TheSamplerLivesWhileAViewerDoesAndAWindowShows)
{
    World world;
    auto store = storeWith(world, {internal});
    world.blocks->set("disk0", 0, 0);
    store->addLiveViewer();
    store->addLiveViewer();
    store->removeLiveViewer();
    EXPECT_TRUE(store->samplerRunning()) << "one of two views left";
    store->removeLiveViewer();
    // One removal more than there were viewers. The count has to stop at zero, or the next viewer
    // would only bring it back to zero and start no sampler.
    store->removeLiveViewer();
    EXPECT_EQ(store->liveViewers(), 0) << "never below zero";
    EXPECT_FALSE(store->samplerRunning());
    // The kept counters go with the last viewer, so a later one doesn't get a rate worked out over
    // the time in which nobody watched.
    EXPECT_TRUE(store->lastStats().empty());
    const auto reads = world.blocks->reads;
    world.advance(5);
    EXPECT_EQ(world.blocks->reads, reads) << "no sampling without a viewer";

    world.windowVisible = false;
    store->addLiveViewer();
    world.queue.drain();
    world.advance(5);
    EXPECT_EQ(world.blocks->reads, reads) << "no sampling while no window shows";
    // The viewer registered while no window showed is still counted, so sampling starts with the
    // next second and needs no new registration.
    world.windowVisible = true;
    world.advance(1);
    EXPECT_EQ(world.blocks->reads, reads + 1);
}

// A view registers from inside its own showing (the activity card coming on
// screen): the first sample, whose changes make views rebuild, is taken right
// after the registration on the store's thread, never inside it.
TEST(LiveSpeeds, TheFirstSampleComesRightAfterTheRegistration)
{
    World world;
    auto store = storeWith(world, {internal});
    world.blocks->set("disk0", 1'000, 2'000);
    bool registering = false;
    std::vector<DriveStore::Field> changedInside;
    const auto observer = store->observe([&](DriveStore::Field field) {
        if (registering) changedInside.push_back(field);
    });
    const auto reads = world.blocks->reads;
    registering = true;
    store->addLiveViewer();
    registering = false;
    EXPECT_EQ(world.blocks->reads, reads) << "no sample inside the registration";
    // The order is checked as well: the count changes before the sampler.
    EXPECT_EQ(changedInside, (std::vector<DriveStore::Field>{DriveStore::Field::liveViewers, DriveStore::Field::sampler}))
        << "only the count and the sampler change inside it";
    world.queue.drain();
    EXPECT_EQ(world.blocks->reads, reads + 1) << "the first sample, at once after it";
    EXPECT_EQ(store->lastStats().at("disk0").bytesRead, 1'000U);

    // A viewer that leaves before the first sample ran leaves no sampling behind.
    store->removeLiveViewer();
    store->addLiveViewer();
    // The sample queued by the registration just above is still waiting when its viewer leaves. It
    // has to find that out when it runs and read nothing.
    store->removeLiveViewer();
    const auto before = world.blocks->reads;
    world.queue.drain();
    world.advance(3);
    EXPECT_EQ(world.blocks->reads, before);
    // The observer refers to local variables that are destroyed before the store, so it is taken
    // off while they still exist.
    store->removeObserver(observer);
}

TEST(LiveSpeeds, SimulatedCountersOfTheMachineFile)
{
    World world;
    const auto machine = Platform::SimulatedMachine::parse(R"({"format": "pelloran-machine", "version": 1, "name": "speeds", "blockStatistics": {
        "disk0": {"bytesRead": 4096, "bytesWritten": 8192}}})");
    ASSERT_TRUE(machine.ok()) << machine.error().description;
    auto env = world.environment();
    // Has to be replaced before the store is built from this environment, which is why the store
    // isn't made through storeWith().
    env.blockStatistics = Platform::BlockStatistics::forMachine(Platform::Machine::simulated(*machine));
    DriveStore store(env, false);
    world.attached = {internal, drive("Gone", Kind::usb)};
    world.refresh(store);
    store.addLiveViewer();
    world.queue.drain();
    world.advance(1);
    // A disk that stands still has an entry with a rate of zero, whereas one without counters has
    // no entry at all.
    EXPECT_EQ(store.speeds().at("disk0"), Speed{}) << "counters that did not move";
    EXPECT_EQ(store.lastStats().at("disk0").bytesWritten, 8192U);
    EXPECT_EQ(store.speeds().count("disk-Gone"), 0U) << "a disk without counters is skipped";
}

TEST(LiveSpeeds, ThisComputersDiskSampledTwice)
{
    std::optional<std::string> disk;
    std::error_code error;
    // With the error code given, a missing folder yields an empty range instead of an exception,
    // so the test is skipped on systems without /sys/block.
    for (const auto& entry : std::filesystem::directory_iterator("/sys/block", error)) {
        const auto name = entry.path().filename().string();
        // Loop devices and memory-backed disks are passed over, and the first other name is taken.
        if (name.starts_with("loop") || name.starts_with("ram") || name.starts_with("zram")) continue;
        disk = name;
        break;
    }
    if (!disk) GTEST_SKIP() << "this computer shows no disk in /sys/block";

    World world;
    auto env = world.environment();
    // The real counters move in real time, so the rate has to be worked out with the real clock
    // and not the manual one.
    env.clock = &Support::SystemClock::shared();
    env.blockStatistics = std::make_shared<Platform::HostBlockStatistics>();
    DriveStore store(env, false);
    DriveSummary host = drive("host", Kind::other, Tier::limited, *disk);
    store.setAllDrives({host});
    // Sampled by direct calls, so neither a viewer nor the queue is involved.
    store.sampleSpeeds();
    ASSERT_EQ(store.lastStats().count(*disk), 1U) << "the counters of " << *disk << " could not be read";
    // Lets measurable time pass between the two samples, as a rate is bytes divided by that time.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    store.sampleSpeeds();
    ASSERT_EQ(store.speeds().count(*disk), 1U);
    // How busy the disk is can't be known, so the test asks only for a rate that isn't negative.
    EXPECT_GE(store.speeds().at(*disk).read, 0.0);
    EXPECT_GE(store.speeds().at(*disk).write, 0.0);
}
