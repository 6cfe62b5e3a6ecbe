/*
 * Checks how FreeSpace gets its two numbers and how they travel as JSON. The volume's own figures
 * are used if both are above zero; otherwise block counts are multiplied by the block size, and if
 * that fails too there is no result. A fake with one mounted path drives the table of cases, and a
 * second test measures a real folder on the machine running it.
 */
#include "Pelloran/rules/model/FreeSpace.h"

#include "Platform/filesystem/FileSystemSpace.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace Pelloran;
using Platform::FileSystemSpace;

namespace {

// One volume's answers, as a test sets them.
class OneVolume final : public FileSystemSpace {
public:
    // Either answer can be left empty, which stands for a request that failed. Paths other than
    // "/Volumes/Work" get no answer from either method.
    OneVolume(std::optional<VolumeCapacity> capacity, std::optional<BlockCounts> counts)
        : capacity_(capacity), counts_(counts)
    {
    }
    std::optional<VolumeCapacity> volumeCapacity(std::string_view path) const override
    {
        return path == "/Volumes/Work" ? capacity_ : std::nullopt;
    }
    std::optional<BlockCounts> blockCounts(std::string_view path) const override
    {
        return path == "/Volumes/Work" ? counts_ : std::nullopt;
    }

private:
    std::optional<VolumeCapacity> capacity_;
    std::optional<BlockCounts> counts_;
};

constexpr std::int64_t twoTB = 2'000'000'000'000;

} // namespace

// The two sources give different free figures, 412.3 GB from the volume and 409.6 GB from statfs,
// so the result shows which one was used. A 0 from the volume isn't taken at its word: statfs has
// to confirm it, and without statfs the space is unknown rather than 0.
TEST(FreeSpace, MeasuredFromTheVolumeElseFromStatfs)
{
    using Capacity = FileSystemSpace::VolumeCapacity;
    using Counts = FileSystemSpace::BlockCounts;
    struct Case {
        const char* name;
        std::optional<Capacity> capacity;
        std::optional<Counts> counts;
        std::optional<FreeSpace> space;
    };
    // The order is total blocks, available blocks, block size. 488,281,250 x 4096 is exactly
    // 2,000,000,000,000, and 100,000,000 x 4096 is the 409,600,000,000 expected wherever statfs
    // steps in.
    const Counts statfs{488'281'250, 100'000'000, 4096}; // 2 TB in 4 KiB blocks
    // The last three cases surround the limit of a signed 64-bit byte count. 2^62 x 4096 is 2^74
    // and overflows even unsigned; 2^51 x 4096 is 2^63, one more than the signed maximum; one
    // block fewer gives 2^63 - 4096, which still fits.
    const Case cases[] = {
        {"the volume's own figures", Capacity{412'300'000'000, twoTB}, statfs, FreeSpace{412'300'000'000, twoTB}},
        {"1 byte free is still the volume's", Capacity{1, twoTB}, std::nullopt, FreeSpace{1, twoTB}},
        {"a full volume (0 available) is measured by statfs", Capacity{0, twoTB}, Counts{488'281'250, 0, 4096},
         FreeSpace{0, twoTB}},
        {"0 available without statfs: unknown", Capacity{0, twoTB}, std::nullopt, std::nullopt},
        {"a missing total goes to statfs", Capacity{412'300'000'000, std::nullopt}, statfs,
         FreeSpace{409'600'000'000, twoTB}},
        {"a zero total goes to statfs", Capacity{412'300'000'000, 0}, statfs, FreeSpace{409'600'000'000, twoTB}},
        {"negative figures go to statfs", Capacity{-5, -1}, statfs, FreeSpace{409'600'000'000, twoTB}},
        {"the request failed", std::nullopt, statfs, FreeSpace{409'600'000'000, twoTB}},
        {"statfs counts no block", std::nullopt, Counts{0, 0, 4096}, std::nullopt},
        {"neither answers", std::nullopt, std::nullopt, std::nullopt},
        {"a product beyond 64 bits", std::nullopt, Counts{1ull << 62, 1, 4096}, std::nullopt},
        {"a product beyond signed 64 bits", std::nullopt, Counts{1ull << 51, 1, 4096}, std::nullopt},
        {"the largest that fits", std::nullopt, Counts{(1ull << 51) - 1, 0, 4096},
         FreeSpace{0, static_cast<std::int64_t>(((1ull << 51) - 1) * 4096)}},
    };
    for (const auto& c : cases) {
        const OneVolume volume(c.capacity, c.counts);
        EXPECT_EQ(FreeSpace::measure(volume, "/Volumes/Work"), c.space) << c.name;
        EXPECT_EQ(FreeSpace::measure(volume, "/Volumes/Other"), std::nullopt) << c.name; // not mounted
    }
}

TEST(FreeSpace, MeasuresAVolumeOfThisComputer)
{
    TestSupport::TemporaryFolder folder;
    const Platform::HostFileSystemSpace host;
    const auto space = FreeSpace::measure(host, folder.path().string());
    ASSERT_TRUE(space.has_value());
    EXPECT_GT(space->total, 0);
    // Zero is allowed, because the disk of the machine running the test may be full.
    EXPECT_GE(space->free, 0);
    EXPECT_LE(space->free, space->total);
    // The folder exists but "gone" was never created in it, and a missing path must give no result
    // instead of the figures of its parent.
    EXPECT_EQ(FreeSpace::measure(host, (folder.path() / "gone").string()), std::nullopt);
}

TEST(FreeSpace, JsonAndExplanation)
{
    // A free space of 0 is a real value and has to survive the round trip, distinct from a missing
    // one.
    const FreeSpace space{0, twoTB};
    EXPECT_EQ(space.toJson(), nlohmann::json::parse(R"({"free":0,"total":2000000000000})"));
    EXPECT_EQ(FreeSpace::fromJson(space.toJson()).value(), space);
    // Both numbers are required and must be whole: a missing total or a fraction is an error, not
    // a default or a rounded value.
    EXPECT_FALSE(FreeSpace::fromJson(nlohmann::json::parse(R"({"free":1})")).ok());
    EXPECT_FALSE(FreeSpace::fromJson(nlohmann::json::parse(R"({"free":1.5,"total":2})")).ok());
    EXPECT_EQ(FreeSpace::explanation(),
              "Space free on the volume right now. It doesn\u2019t count purgeable space (caches and snapshots macOS "
              "can clear when it needs room), so Finder can show more.");
}
