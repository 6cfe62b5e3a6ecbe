#include "Platform/filesystem/FileSystemSpace.h"

#include "Support/Logger.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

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
    const HostFileSystemSpace host;
    EXPECT_EQ(host.volumeCapacity(folder.path().string()), std::nullopt);
    const auto counts = host.blockCounts(folder.path().string());
    ASSERT_TRUE(counts.has_value());
    EXPECT_GT(counts->blocks, 0u);
    EXPECT_LE(counts->availableBlocks, counts->blocks);
    EXPECT_GT(counts->blockSize, 0u);
    EXPECT_EQ(host.blockCounts((folder.path() / "not there").string()), std::nullopt);
}
