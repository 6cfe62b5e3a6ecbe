#include "StoreWorld.h"

#include "Platform/smart/BlockStatistics.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

using namespace Pelloran;
using namespace StoreWorld;

namespace {

// The whole disk of /sys/block that holds the file system of the path, for
// a path on a partition or on a whole disk; nothing for a file system on no
// disk (tmpfs, overlay, a network mount).
std::optional<std::string> diskHolding(const std::filesystem::path& path)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || ::major(info.st_dev) == 0) return std::nullopt;
    std::error_code error;
    const auto device = std::filesystem::canonical(
        "/sys/dev/block/" + std::to_string(::major(info.st_dev)) + ":" + std::to_string(::minor(info.st_dev)), error);
    if (error) return std::nullopt;
    const auto whole = std::filesystem::exists(device / "partition") ? device.parent_path() : device;
    const auto name = whole.filename().string();
    if (!std::filesystem::exists(std::filesystem::path("/sys/block") / name / "stat")) return std::nullopt;
    return name;
}

// Writes that many bytes of varied data to a new file and flushes them to the
// disk (straight to it where the file system allows).
bool writeThrough(const std::filesystem::path& file, std::size_t bytes)
{
    constexpr std::size_t alignment = 4096;
    std::unique_ptr<std::uint8_t, decltype(&std::free)> buffer(
        static_cast<std::uint8_t*>(std::aligned_alloc(alignment, bytes)), &std::free);
    if (!buffer) return false;
    std::uint32_t state = 2463534242u; // xorshift: data no file system compresses away
    for (std::size_t i = 0; i < bytes; ++i) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        buffer.get()[i] = static_cast<std::uint8_t>(state);
    }
    int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_DIRECT | O_CLOEXEC, 0600);
    if (fd < 0 && errno == EINVAL) fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    std::size_t done = 0;
    while (done < bytes) {
        const ssize_t count = ::write(fd, buffer.get() + done, bytes - done);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) break;
        done += static_cast<std::size_t>(count);
    }
    const bool flushed = ::fsync(fd) == 0;
    ::close(fd);
    return done == bytes && flushed;
}


std::unique_ptr<DriveStore> storeWith(World& world, std::vector<DriveSummary> drives)
{
    auto store = world.make();
    world.attached = std::move(drives);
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

    world.blocks->set("disk0", 3'000'000, 5'500'000);
    world.advance(1.0);
    EXPECT_EQ(store->speeds().at("disk0"), (Speed{2'000'000, 500'000}));
    const auto& line = store->history().at("disk0");
    ASSERT_EQ(line.size(), DriveStore::historyLength) << "59 zeros and the first rate";
    EXPECT_EQ(line.front(), Speed{});
    EXPECT_EQ(line.back(), (Speed{2'000'000, 500'000}));
    EXPECT_EQ(store->peaks().at("disk0"), (Speed{2'000'000, 500'000}));

    world.blocks->set("disk0", 3'500'000, 9'500'000);
    world.advance(1.0);
    EXPECT_EQ(store->peaks().at("disk0"), (Speed{2'000'000, 4'000'000})) << "each direction's own highest";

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
    store->removeLiveViewer();
    EXPECT_EQ(store->liveViewers(), 0) << "never below zero";
    EXPECT_FALSE(store->samplerRunning());
    EXPECT_TRUE(store->lastStats().empty());
    const auto reads = world.blocks->reads;
    world.advance(5);
    EXPECT_EQ(world.blocks->reads, reads) << "no sampling without a viewer";

    world.windowVisible = false;
    store->addLiveViewer();
    world.queue.drain();
    world.advance(5);
    EXPECT_EQ(world.blocks->reads, reads) << "no sampling while no window shows";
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
    EXPECT_EQ(changedInside, (std::vector<DriveStore::Field>{DriveStore::Field::liveViewers, DriveStore::Field::sampler}))
        << "only the count and the sampler change inside it";
    world.queue.drain();
    EXPECT_EQ(world.blocks->reads, reads + 1) << "the first sample, at once after it";
    EXPECT_EQ(store->lastStats().at("disk0").bytesRead, 1'000U);

    // A viewer that leaves before the first sample ran leaves no sampling behind.
    store->removeLiveViewer();
    store->addLiveViewer();
    store->removeLiveViewer();
    const auto before = world.blocks->reads;
    world.queue.drain();
    world.advance(3);
    EXPECT_EQ(world.blocks->reads, before);
    store->removeObserver(observer);
}

TEST(LiveSpeeds, SimulatedCountersOfTheMachineFile)
{
    World world;
    const auto machine = Platform::SimulatedMachine::parse(R"({"format": "pelloran-machine", "version": 1, "name": "speeds", "blockStatistics": {
        "disk0": {"bytesRead": 4096, "bytesWritten": 8192}}})");
    ASSERT_TRUE(machine.ok()) << machine.error().description;
    auto env = world.environment();
    env.blockStatistics = Platform::BlockStatistics::forMachine(Platform::Machine::simulated(*machine));
    DriveStore store(env, false);
    world.attached = {internal, drive("Gone", Kind::usb)};
    world.refresh(store);
    store.addLiveViewer();
    world.queue.drain();
    world.advance(1);
    EXPECT_EQ(store.speeds().at("disk0"), Speed{}) << "counters that did not move";
    EXPECT_EQ(store.lastStats().at("disk0").bytesWritten, 8192U);
    EXPECT_EQ(store.speeds().count("disk-Gone"), 0U) << "a disk without counters is skipped";
}

// This computer's disk, sampled before and after this test writes a known
// amount to a file on it (flushed to the disk): the write rate is at least
// that amount over the time between the samples. Other programs' writes
// only add to it. Skipped where the temporary folder is on no disk of
// /sys/block (a tmpfs, a container's overlay).
TEST(LiveSpeeds, ThisComputersDiskSampledTwice)
{
    TestSupport::TemporaryFolder folder;
    const auto disk = diskHolding(folder.path());
    if (!disk) GTEST_SKIP() << "the temporary folder lies on no disk of /sys/block";

    World world;
    auto env = world.environment();
    env.clock = &Support::SystemClock::shared();
    env.blockStatistics = std::make_shared<Platform::HostBlockStatistics>();
    DriveStore store(env, false);
    store.setAllDrives({drive("host", Kind::other, Tier::limited, *disk)});

    const auto started = Support::SystemClock::shared().uptime();
    store.sampleSpeeds();
    ASSERT_EQ(store.lastStats().count(*disk), 1U) << "the counters of " << *disk << " could not be read";
    const auto before = store.lastStats().at(*disk);
    constexpr std::size_t written = 8u << 20;
    ASSERT_TRUE(writeThrough(folder / "written", written)) << "cannot write to " << folder.path();
    store.sampleSpeeds();
    const double outerSeconds = Support::SystemClock::shared().secondsSince(started);

    ASSERT_EQ(store.speeds().count(*disk), 1U);
    const auto after = store.lastStats().at(*disk);
    EXPECT_GE(after.bytesWritten - before.bytesWritten, written);
    EXPECT_GE(store.speeds().at(*disk).write, static_cast<double>(written) / outerSeconds)
        << "bytes per second over no more than the time between the samples";
}
