/*
 * Checks how reads become SCSI command blocks, how a drive's capacity answers are parsed, and how
 * the ways of reading and the addresses to probe are chosen. No drive is involved: the tests call
 * the functions directly and compare whole values. They share no state, and the larger ones loop
 * over tables that pair an input with its expected result.
 */
#include "DriveKit/scan/Negotiation.h"
#include "DriveKit/scan/Reads.h"
#include "DriveKit/scan/ScanCommands.h"

#include <gtest/gtest.h>

using namespace DriveKit::SurfaceScan;
using Bytes = std::vector<std::uint8_t>;

TEST(ScanCommands, BlocksByteForByte)
{
    // Numbers are big-endian: the LBA fills bytes 2 to 5, and the count 0x0400 fills bytes 7 and 8
    // as 04 00.
    EXPECT_EQ(read10(0x12345678, 0x0400), (Bytes{0x28, 0, 0x12, 0x34, 0x56, 0x78, 0, 0x04, 0x00, 0}));
    // The LBA now takes bytes 2 to 9 and the count bytes 10 to 13, so 0x00010000 blocks fit, one
    // more than READ (10) can ask for.
    EXPECT_EQ(read16(0x0102030405060708, 0x00010000),
              (Bytes{0x88, 0, 1, 2, 3, 4, 5, 6, 7, 8, 0x00, 0x01, 0x00, 0x00, 0, 0}));
    EXPECT_EQ(Bytes(readCapacity16.begin(), readCapacity16.end()),
              (Bytes{0x9E, 0x10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x20, 0, 0}));
    EXPECT_EQ(Bytes(readCapacity10.begin(), readCapacity10.end()), (Bytes{0x25, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST(ScanCommands, Read10OnlyWhereItCanAddress)
{
    const Reads ten{false, 524288}, sixteen{true, 524288};
    struct Case {
        std::uint64_t lba;
        std::uint32_t blocks;
        bool read10Works;
    };
    // READ (10) has a 16-bit count, so 65535 blocks pass and 65536 do not. The address rule is on
    // lba + blocks, which may reach 0xFFFFFFFF but not 0x100000000. In the last row that sum would
    // wrap to 7 in 64 bits, and the read must still be refused.
    const Case cases[] = {
        {0, 1024, true},
        {0, 65535, true},
        {0, 65536, false},
        {0xFFFFFFFFu - 1024, 1024, true},
        {0xFFFFFFFFu - 1023, 1024, false},
        {std::uint64_t{1} << 40, 8, false},
        {~std::uint64_t{0}, 8, false},
    };
    for (const auto& c : cases) {
        const auto block = command(ten, c.lba, c.blocks);
        EXPECT_EQ(block.has_value(), c.read10Works) << c.lba << " " << c.blocks;
        if (block) {
            EXPECT_EQ(*block, read10(static_cast<std::uint32_t>(c.lba), static_cast<std::uint16_t>(c.blocks)));
        }
        // READ (16) must give a block for every row, including those READ (10) refuses.
        EXPECT_EQ(command(sixteen, c.lba, c.blocks), read16(c.lba, c.blocks));
    }
}

TEST(ScanCommands, CapacityAnswers)
{
    struct Case {
        const char* what;
        Bytes answer;
        bool sixteen;
        std::optional<Capacity> capacity;
    };
    // Answers hold the last address, so 0x03E7 is 999 and means 1000 blocks. The block lengths
    // accepted here are powers of two from 512 to 65536. A last address of 2^64 - 1 has no block
    // count, as adding one would wrap to 0. With 0x80 in byte 1 the last address is 2^55, and 2^55
    // * 512 bytes already reaches 2^64.
    const Case cases[] = {
        {"10: 1000 blocks of 512", {0, 0, 0x03, 0xE7, 0, 0, 0x02, 0}, false, Capacity{1000, 512}},
        {"10: last address FFFFFFFFh", {0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0x02, 0}, false, std::nullopt},
        {"10: last address 0", {0, 0, 0, 0, 0, 0, 0x02, 0}, false, std::nullopt},
        {"10: block length 256", {0, 0, 0x03, 0xE7, 0, 0, 0x01, 0}, false, std::nullopt},
        {"10: 7 bytes", {0, 0, 0x03, 0xE7, 0, 0, 0x02}, false, std::nullopt},
        {"10: block length 520", {0, 0, 0x03, 0xE7, 0, 0, 0x02, 0x08}, false, std::nullopt},
        {"10: block length 4096 with trailing bytes", {0, 0, 0x03, 0xE7, 0, 0, 0x10, 0, 0xAA}, false, Capacity{1000, 4096}},
        {"10: block length 128 KiB", {0, 0, 0x03, 0xE7, 0, 0x02, 0, 0}, false, std::nullopt},
        {"10: block length 2^31", {0, 0, 0x03, 0xE7, 0x80, 0, 0, 0}, false, std::nullopt},
        {"16: 1000 blocks of 4096", {0, 0, 0, 0, 0, 0, 0x03, 0xE7, 0, 0, 0x10, 0}, true, Capacity{1000, 4096}},
        {"16: 11 bytes", {0, 0, 0, 0, 0, 0, 0x03, 0xE7, 0, 0, 0x10}, true, std::nullopt},
        {"16: last address 0", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x02, 0}, true, std::nullopt},
        {"16: block length 511", {0, 0, 0, 0, 0, 0, 0x03, 0xE7, 0, 0, 0x01, 0xFF}, true, std::nullopt},
        {"16: block length 64 KiB", {0, 0, 0, 0, 0, 0, 0x03, 0xE7, 0, 0x01, 0, 0}, true, Capacity{1000, 65536}},
        {"16: block length 96 KiB", {0, 0, 0, 0, 0, 0, 0x03, 0xE7, 0, 0x01, 0x80, 0}, true, std::nullopt},
        {"16: last address 2^64 - 1",
         {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0x02, 0}, true, std::nullopt},
        {"16: bytes beyond 64 bits", {0, 0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0x02, 0}, true, std::nullopt},
        {"16: 2^32 blocks of 512", {0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0x02, 0}, true,
         Capacity{std::uint64_t{1} << 32, 512}},
    };
    for (const auto& c : cases) {
        const auto parsed = c.sixteen ? parseCapacity16(c.answer) : parseCapacity10(c.answer);
        EXPECT_EQ(parsed, c.capacity) << c.what;
    }
}

TEST(ScanReads, OrderFollowsTheLimitAndTheDriveSize)
{
    using List = std::vector<Reads>;
    const Reads r10big{false, 524288}, r10small{false, 65536}, r16big{true, 524288}, r16small{true, 65536};
    struct Case {
        std::uint64_t blocks;
        std::optional<std::int64_t> limit;
        List order;
    };
    // A limit removes chunks larger than itself, so 131072 leaves only 65536. A limit of 8192
    // becomes the chunk itself, while 1000 and 0 fall back to 65536. From 4294967296 blocks on,
    // READ (10) is no longer offered.
    const Case cases[] = {
        {1'000'000'000, std::nullopt, {r10big, r10small, r16big, r16small}},
        {1'000'000'000, 131072, {r10small, r16small}},
        {1'000'000'000, 524288, {r10big, r10small, r16big, r16small}},
        {1'000'000'000, 8192, {Reads{false, 8192}, Reads{true, 8192}}},
        {1'000'000'000, 1000, {r10small, r16small}},
        {1'000'000'000, 0, {r10small, r16small}},
        {4'294'967'295, std::nullopt, {r10big, r10small, r16big, r16small}},
        {4'294'967'296, std::nullopt, {r16big, r16small}},
        {8'000'000'000, 65536, {r16small}},
    };
    for (const auto& c : cases) EXPECT_EQ(Reads::order(c.blocks, c.limit), c.order) << c.blocks;
}

TEST(ScanReads, Names)
{
    EXPECT_EQ((Reads{false, 524288}).name(), "READ (10), 512 KB");
    EXPECT_EQ((Reads{true, 65536}).name(), "READ (16), 64 KB");
    EXPECT_EQ((Reads{false, 8192}).name(), "READ (10), 8 KB");
    // The size is in whole kilobytes, rounded down: 1000 / 1024 gives 0.
    EXPECT_EQ((Reads{true, 1000}).name(), "READ (16), 0 KB");
    EXPECT_LT((Reads{false, 1 << 20}), (Reads{true, 4096})); // READ (10) first, then by chunk
}

TEST(ScanNegotiation, SpotsToTry)
{
    using List = std::vector<std::uint64_t>;
    // The spots are the start, the middle and the last place where a whole chunk fits: 1000 - 128
    // = 872, and half of that is 436. Repeats are dropped, so 129 blocks give just 0 and 1.
    EXPECT_EQ(askedAt(1000, 128), (List{0, 436, 872}));
    EXPECT_EQ(askedAt(128, 128), (List{0}));
    EXPECT_EQ(askedAt(100, 128), (List{0}));
    EXPECT_EQ(askedAt(129, 128), (List{0, 1}));
    EXPECT_EQ(askedAt(130, 128), (List{0, 1, 2}));
}
