/*
 * Pins the arithmetic that decides how many reads a scan makes and where each one starts. The
 * count is worked out first and then handed to the address function, which needs it to spread the
 * reads of a quick scan.
 */
#include "DriveKit/scan/SurfaceScan.h"

#include <gtest/gtest.h>

using namespace DriveKit::SurfaceScan;

TEST(ScanPlan, FullAndQuickOnALargeDrive)
{
    const std::uint64_t blocks = 1'000'215'216; // a 512 GB drive of 512-byte blocks
    const std::uint64_t chunk = 1024;           // READ (10), 512 KB
    const auto full = readCount(Mode::full, blocks, chunk);
    // 1000215216 / 1024 is about 976772.7, rounded up so that the blocks left at the end get a
    // read of their own.
    EXPECT_EQ(full, 976'773);
    const auto lastFull = lba(full - 1, Mode::full, blocks, chunk, full);
    EXPECT_EQ(lastFull, 1'000'214'528u);
    EXPECT_EQ(blocks - lastFull, 688u); // the last read is short

    const auto quick = readCount(Mode::quick, blocks, chunk);
    EXPECT_EQ(quick, 2048);
    for (const std::int64_t i : {0, 1, 2, 1023, 2046, 2047}) {
        // 2048 reads have 2047 gaps between them. Multiplying before dividing keeps rounding
        // errors from adding up, and read 1 starts at 1000214192 / 2047 = 488624.
        const auto expected = static_cast<std::uint64_t>(i) * (blocks - chunk) / 2047;
        EXPECT_EQ(lba(i, Mode::quick, blocks, chunk, quick), expected) << i;
    }
    EXPECT_EQ(lba(2047, Mode::quick, blocks, chunk, quick), blocks - chunk);
}

TEST(ScanPlan, SmallDrive)
{
    using List = std::vector<std::uint64_t>;
    const auto full = readCount(Mode::full, 1000, 128);
    ASSERT_EQ(full, 8);
    List fullAt;
    for (std::int64_t i = 0; i < full; ++i) fullAt.push_back(lba(i, Mode::full, 1000, 128, full));
    EXPECT_EQ(fullAt, (List{0, 128, 256, 384, 512, 640, 768, 896}));

    // A quick scan never makes more reads than a full one, so 8 are planned here instead of 2048.
    const auto quick = readCount(Mode::quick, 1000, 128);
    ASSERT_EQ(quick, 8);
    List quickAt;
    for (std::int64_t i = 0; i < quick; ++i) quickAt.push_back(lba(i, Mode::quick, 1000, 128, quick));
    // The starts are i x 872 / 7 rounded down: read 2 is at 1744 / 7 = 249. Neighbouring reads
    // overlap a little, since the steps are shorter than 128 blocks.
    EXPECT_EQ(quickAt, (List{0, 124, 249, 373, 498, 622, 747, 872}));
}

TEST(ScanPlan, EdgeCounts)
{
    EXPECT_EQ(readCount(Mode::full, 0, 1024), 0);
    EXPECT_EQ(readCount(Mode::full, 1, 1024), 1);
    EXPECT_EQ(readCount(Mode::full, 1024, 1024), 1);
    EXPECT_EQ(readCount(Mode::full, 1025, 1024), 2);
    EXPECT_EQ(readCount(Mode::quick, 2048u * 1024u + 1, 1024), 2048);
    // The count is capped at the largest signed value; a plain cast would give -1.
    EXPECT_EQ(readCount(Mode::full, ~std::uint64_t{0}, 1), std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(readCount(Mode::full, 10, 0), 10); // a chunk below one block counts as one
    // A single read has no gaps, so dividing by the count less one would divide by zero. On a
    // drive smaller than a chunk, the unsigned blocks - chunk would wrap around. Both cases start
    // at block 0.
    EXPECT_EQ(lba(0, Mode::quick, 100, 128, 1), 0u);
    EXPECT_EQ(lba(5, Mode::quick, 100, 128, 8), 0u); // the drive is smaller than a chunk
    EXPECT_EQ(lba(5, Mode::quick, 5000, 128, 1), 0u);
}
