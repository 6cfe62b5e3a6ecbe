#include "Platform/filesystem/FileSystemSpace.h"

#include "Support/Logger.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

using namespace Platform;

namespace {

std::shared_ptr<const SimulatedMachine> machine(const std::string& section)
{
    auto parsed = SimulatedMachine::parse(R"({"format":"pelloran-machine","version":1,"name":"volumes",
        "fileSystems":)" + section + "}");
    EXPECT_TRUE(parsed.ok());
    return parsed.value();
}

} // namespace

TEST(SimulatedFileSystemSpace, AnswersFromTheMachineFile)
{
    const auto simulated = machine(R"({
        "/Volumes/Work": {"available": 412300000000, "total": 2000000000000,
                          "blocks": 488281250, "availableBlocks": 100659179, "blockSize": 4096},
        "/Volumes/Only total": {"total": 64000000000},
        "/Volumes/Blocks only": {"blocks": 10, "availableBlocks": 0, "blockSize": 512}
    })");
    const SimulatedFileSystemSpace space(*simulated);
    EXPECT_EQ(space.volumeCapacity("/Volumes/Work"),
              (FileSystemSpace::VolumeCapacity{412'300'000'000, 2'000'000'000'000}));
    EXPECT_EQ(space.blockCounts("/Volumes/Work"), (FileSystemSpace::BlockCounts{488'281'250, 100'659'179, 4096}));
    EXPECT_EQ(space.volumeCapacity("/Volumes/Only total"),
              (FileSystemSpace::VolumeCapacity{std::nullopt, 64'000'000'000}));
    EXPECT_EQ(space.blockCounts("/Volumes/Only total"), std::nullopt);
    EXPECT_EQ(space.volumeCapacity("/Volumes/Blocks only"), std::nullopt);
    EXPECT_EQ(space.blockCounts("/Volumes/Blocks only"), (FileSystemSpace::BlockCounts{10, 0, 512}));
    EXPECT_EQ(space.volumeCapacity("/Volumes/Elsewhere"), std::nullopt);
    EXPECT_EQ(space.blockCounts("/Volumes/Elsewhere"), std::nullopt);
}

TEST(SimulatedFileSystemSpace, RefusesEntriesThatDoNotFitWithTheirReason)
{
    Support::ScopedMemoryLog log;
    const auto simulated = machine(R"({
        "/Volumes/Half": {"blocks": 10, "blockSize": 512},
        "/Volumes/Negative blocks": {"blocks": -1, "availableBlocks": 0, "blockSize": 512},
        "/Volumes/Text": {"available": "lots"},
        "/Volumes/Fine": {"available": 1, "total": 2}
    })");
    const SimulatedFileSystemSpace space(*simulated);
    EXPECT_EQ(space.blockCounts("/Volumes/Half"), std::nullopt);
    EXPECT_EQ(space.blockCounts("/Volumes/Negative blocks"), std::nullopt);
    EXPECT_EQ(space.volumeCapacity("/Volumes/Text"), std::nullopt);
    EXPECT_EQ(space.volumeCapacity("/Volumes/Fine"), (FileSystemSpace::VolumeCapacity{1, 2}));
    EXPECT_EQ(log.sink().records().size(), 3u);
    EXPECT_TRUE(log.sink().contains("fileSystems./Volumes/Half: \"blocks\", \"availableBlocks\" and \"blockSize\" go together"));
    EXPECT_TRUE(log.sink().contains("fileSystems./Volumes/Text"));
}

TEST(HostFileSystemSpace, StatvfsOfAFolderAndOfNothing)
{
    TestSupport::TemporaryFolder folder;
    // A limit no loaded machine reaches: this test is about the figures.
    const HostFileSystemSpace host(std::chrono::hours(1));
    EXPECT_EQ(host.volumeCapacity(folder.path().string()), std::nullopt);
    const auto counts = host.blockCounts(folder.path().string());
    ASSERT_TRUE(counts.has_value());
    EXPECT_GT(counts->blocks, 0u);
    EXPECT_LE(counts->availableBlocks, counts->blocks);
    EXPECT_GT(counts->blockSize, 0u);
    EXPECT_EQ(host.blockCounts((folder.path() / "not there").string()), std::nullopt);
}

// A mount whose server stopped answering keeps statvfs waiting: its caller
// gets no figures once the limit has passed, and later calls on that path
// answer at once, without another thread stuck on it, until the first comes
// back. Other paths are answered meanwhile. The hung call moves the clock past
// the limit itself, so nothing here depends on how fast the machine is.
TEST(HostFileSystemSpace, AHungMountCostsItsCallerTheLimitAtMostAndOnlyOnce)
{
    Support::ManualClock clock;
    std::mutex mutex;
    std::condition_variable changed;
    bool answering = false;
    int hungCalls = 0;
    int hungReturns = 0;
    const FileSystemSpace::BlockCounts figures{1000, 250, 4096};
    const HostFileSystemSpace host(
        std::chrono::seconds(2),
        [&](const std::string& path) -> std::optional<FileSystemSpace::BlockCounts> {
            if (path != "/mnt/server") return figures;
            std::unique_lock lock(mutex);
            ++hungCalls;
            if (!answering) {
                clock.advance(std::chrono::seconds(3));
                changed.wait(lock, [&] { return answering; });
            }
            ++hungReturns;
            changed.notify_all();
            return figures;
        },
        clock);

    EXPECT_EQ(host.blockCounts("/mnt/server"), std::nullopt);
    EXPECT_EQ(host.blockCounts("/mnt/server"), std::nullopt) << "still hung";
    EXPECT_EQ(host.blockCounts("/home"), figures);
    {
        std::lock_guard lock(mutex);
        EXPECT_EQ(hungCalls, 1) << "no second thread on a hung path";
    }

    {
        std::unique_lock lock(mutex);
        answering = true;
        changed.notify_all();
        changed.wait(lock, [&] { return hungReturns == 1; });
    }
    // The stuck call has returned; once its thread has noted it (right
    // after), the path is asked again. Until then each call answers nothing
    // at once.
    std::optional<FileSystemSpace::BlockCounts> again;
    while (!(again = host.blockCounts("/mnt/server"))) std::this_thread::yield();
    EXPECT_EQ(again, figures);
    std::lock_guard lock(mutex);
    EXPECT_EQ(hungCalls, 2) << "asked once more, after it came back";
}
