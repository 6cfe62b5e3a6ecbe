/*
 * Feeds raw SCSI command blocks to ReadOnlyCommand::parse, the filter that decides which commands
 * may go to a disk. Blocks on the short list of reads must come back decoded, and the others must
 * give an empty result. The capacity answers, which a device without a SCSI layer has to compose
 * for itself, are compared byte by byte.
 */
#include "Platform/blockdevice/ReadOnlyCommand.h"

#include <gtest/gtest.h>

#include <vector>

using Platform::ReadOnlyCommand;
using CommandKind = ReadOnlyCommand::Kind;
using Bytes = std::vector<std::uint8_t>;

TEST(ReadOnlyCommand, DecodesTheReadOnlySet)
{
    // Fields that a command does not carry are expected to be 0. READ CAPACITY (10) names no
    // allocation length, so its fixed answer size of 8 is expected instead.
    struct Case {
        Bytes block;
        CommandKind kind;
        std::uint64_t lba;
        std::uint32_t blocks;
        std::uint32_t allocation;
    };
    // Multi-byte fields are big-endian: 04 00 in bytes 7 and 8 of READ (10) is 1024 blocks, and 00
    // 01 00 00 in READ (16) is 65536.
    const Case cases[] = {
        {{0x12, 0, 0, 0, 0x24, 0}, CommandKind::inquiry, 0, 0, 36},
        {{0x25, 0, 0, 0, 0, 0, 0, 0, 0, 0}, CommandKind::readCapacity10, 0, 0, 8},
        {{0x9E, 0x10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 32, 0, 0}, CommandKind::readCapacity16, 0, 0, 32},
        {{0x28, 0, 0x12, 0x34, 0x56, 0x78, 0, 0x04, 0x00, 0}, CommandKind::read10, 0x12345678, 1024, 0},
        {{0x88, 0, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x00, 0x01, 0x00, 0x00, 0, 0},
         CommandKind::read16, 0x0102030405060708, 65536, 0},
    };
    for (const auto& c : cases) {
        const auto command = ReadOnlyCommand::parse(c.block);
        ASSERT_TRUE(command) << int(c.block[0]);
        EXPECT_EQ(command->kind, c.kind);
        EXPECT_EQ(command->lba, c.lba);
        EXPECT_EQ(command->blocks, c.blocks);
        EXPECT_EQ(command->allocationBytes, c.allocation);
    }
}

TEST(ReadOnlyCommand, RefusesEverythingThatIsNotARead)
{
    // The empty block requires a length check before the first byte is read. Opcode 0x9E is shared
    // by several commands, so its second byte must match too, and a read whose length is off by
    // one byte either way is refused.
    const Bytes refused[] = {
        {},
        {0x2A, 0, 0, 0, 0, 0, 0, 0, 1, 0},                            // WRITE (10)
        {0x8A, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0},          // WRITE (16)
        {0x0A, 0, 0, 0, 1, 0},                                        // WRITE (6)
        {0x85, 0x08, 0x0E, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0xEC, 0}, // ATA PASS-THROUGH (16)
        {0x04, 0, 0, 0, 0, 0},                                        // FORMAT UNIT
        {0x35, 0, 0, 0, 0, 0, 0, 0, 0, 0},                            // SYNCHRONIZE CACHE
        {0x42, 0, 0, 0, 0, 0, 0, 0, 0, 0},                            // UNMAP
        {0x9E, 0x11, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 32, 0, 0},      // another service action
        {0x28, 0, 0, 0, 0, 0, 0, 0, 1},                               // READ (10) one byte short
        {0x88, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0},       // READ (16) one byte long
    };
    for (const auto& block : refused) EXPECT_FALSE(ReadOnlyCommand::parse(block)) << block.size();
}

TEST(ReadOnlyCommand, CapacityAnswersFollowSBC)
{
    // The answer holds the last address: 1000 blocks give 999 = 0x03E7, followed by the block size
    // 4096 = 0x1000.
    const auto ten = ReadOnlyCommand::capacity10Answer(1000, 4096);
    EXPECT_EQ(Bytes(ten.begin(), ten.end()), (Bytes{0, 0, 0x03, 0xE7, 0, 0, 0x10, 0}));
    // Too many blocks for READ CAPACITY (10): the last address reads as FFFFFFFFh.
    const auto large = ReadOnlyCommand::capacity10Answer(std::uint64_t{1} << 33, 512);
    EXPECT_EQ(Bytes(large.begin(), large.begin() + 4), (Bytes{0xFF, 0xFF, 0xFF, 0xFF}));
    // Here the address has eight bytes, so 2^33 blocks give the true last address, 0x1FFFFFFFF.
    const auto sixteen = ReadOnlyCommand::capacity16Answer(std::uint64_t{1} << 33, 512);
    EXPECT_EQ(Bytes(sixteen.begin(), sixteen.begin() + 12),
              (Bytes{0, 0, 0, 0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0x02, 0}));
}
