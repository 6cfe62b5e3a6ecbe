/*
 * Checks the byte layouts and small bookkeeping classes beneath the USB transports, with no drive
 * or enclosure involved. Encoded blocks are compared with literal bytes and not fed back through a
 * parser, so the same mistake in both directions couldn't cancel out. The descriptor test builds
 * its input piece by piece, and the buffer pool tests count calls to their own maker function. The
 * tests share no state, and only the in-flight counter is used from a second thread.
 */
#include "DriveKit/usb/BOT.h"
#include "DriveKit/usb/IOBufferPool.h"
#include "DriveKit/usb/InFlight.h"
#include "DriveKit/usb/UASInformationUnits.h"
#include "DriveKit/usb/UASTransport.h"

#include <gtest/gtest.h>

#include <thread>

using namespace DriveKit;
using Bytes = std::vector<std::uint8_t>;

// Numbers are little-endian: 512 is 0x200 and becomes 00 02 00 00 at byte 8. The direction flag
// gives 0x80 at byte 12, the unit number 0x13 keeps only its low four bits as 0x03, and 0x06 is
// the block's length. The block starts at byte 15 and is zero-filled to 16 bytes, 31 in all.
TEST(BOT, CommandBlockWrapperLaysTheFieldsOut)
{
    const Bytes inquiryBlock{0x12, 0x00, 0x00, 0x00, 0x24, 0x00};
    const auto wrapper = BOT::commandBlockWrapper(1, 512, true, 0x13, inquiryBlock);
    ASSERT_TRUE(wrapper);
    const Bytes expected{0x55, 0x53, 0x42, 0x43, 0x01, 0x00, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x80, 0x03, 0x06,
                         0x12, 0x00, 0x00, 0x00, 0x24, 0x00, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(Bytes(wrapper->begin(), wrapper->end()), expected);

    // With no data the direction byte must be 0, and the largest tag must pass through uncut.
    const auto noData = BOT::commandBlockWrapper(0xFFFFFFFF, 0, false, 0, Bytes{0x00, 0, 0, 0, 0, 0});
    ASSERT_TRUE(noData);
    EXPECT_EQ((*noData)[12], 0x00);
    EXPECT_EQ((*noData)[4], 0xFF);
}

TEST(BOT, CommandBlockWrapperRefusesBlocksItCannotCarry)
{
    // A CBW holds 1 to 16 bytes; anything else would send a different command.
    for (const std::size_t length : {std::size_t{0}, std::size_t{17}, std::size_t{32}}) {
        EXPECT_FALSE(BOT::commandBlockWrapper(1, 0, false, 0, Bytes(length, 0x28))) << length;
    }
    // Both ends of the permitted range, 16 and 1, are accepted.
    EXPECT_TRUE(BOT::commandBlockWrapper(1, 0, false, 0, Bytes(16, 0x88)));
    EXPECT_TRUE(BOT::commandBlockWrapper(1, 0, false, 0, Bytes(1, 0x00)));
}

TEST(BOT, ParseStatusReadsTheWrapperWhateverTheTag)
{
    struct Case {
        const char* name;
        Bytes bytes;
        std::optional<BOT::Status> status;
    };
    // Read little-endian, 78 56 34 12 is tag 0x12345678, 00 02 00 00 is a residue of 512, and the
    // last byte is status 1. The parser is given no expected tag, so comparing it is left to the
    // caller.
    const Bytes good{0x55, 0x53, 0x42, 0x53, 0x78, 0x56, 0x34, 0x12, 0x00, 0x02, 0x00, 0x00, 0x01};
    Bytes longer = good;
    longer.push_back(0xAA);
    Bytes wrongSignature = good;
    // Turns the fourth signature byte from 0x53 into 0x43, the one byte in which a command
    // wrapper's signature differs.
    wrongSignature[3] = 0x43;
    const std::vector<Case> cases{
        {"13 bytes", good, BOT::Status{0x12345678, 512, 1}},
        {"more bytes", longer, BOT::Status{0x12345678, 512, 1}},
        {"12 bytes", Bytes(good.begin(), good.end() - 1), std::nullopt},
        {"empty", {}, std::nullopt},
        {"a CBW signature", wrongSignature, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(BOT::parseStatus(c.bytes), c.status) << c.name;
}

TEST(UASInformationUnits, CommandIUCarriesTheBlockAndTag)
{
    const auto iu = UAS::commandIU(Bytes{0x12, 0x00, 0x00, 0x00, 0x24, 0x00}, 1);
    ASSERT_TRUE(iu);
    // Here the tag is big-endian, unlike in the Bulk-Only wrapper: tag 1 is 00 01 at bytes 2 and
    // 3. The command block starts at byte 16 and the unit is 32 bytes long.
    Bytes expected{0x01, 0x00, 0x00, 0x01};
    expected.resize(16, 0);
    expected.insert(expected.end(), {0x12, 0x00, 0x00, 0x00, 0x24, 0x00});
    expected.resize(32, 0);
    EXPECT_EQ(Bytes(iu->begin(), iu->end()), expected);
    EXPECT_TRUE(UAS::commandIU(Bytes(16, 0x88), 0x0102));
    // A longer block needs an additional CDB; it is never cut to 16 bytes.
    EXPECT_FALSE(UAS::commandIU(Bytes(17, 0x7F), 1));
}

TEST(UASInformationUnits, StatusIUGivesTheStatusTheTransportActsOn)
{
    struct Case {
        const char* name;
        Bytes bytes;
        std::optional<std::uint8_t> scsiStatus;
        std::size_t senseBytes;
    };
    // Bytes 14 and 15 hold the sense length, 0x0012 or 18, so the 16-byte header plus sense comes
    // to 34 bytes.
    Bytes checkCondition{0x03, 0x00, 0x00, 0x01, 0x00, 0x00, 0x02, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x12};
    checkCondition.resize(34, 0x70);
    Bytes senseCut = checkCondition;
    senseCut.resize(20); // says 18 bytes of sense, 4 came
    // Eight bytes are enough to read a status, four are not. A unit other than a Sense IU gives
    // 255, so it can't pass for a good status of 0.
    const std::vector<Case> cases{
        {"good Sense IU of 16 bytes", {0x03, 0, 0, 1, 0, 0, 0x00, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 0, 0},
        {"Sense IU of 8 bytes", {0x03, 0, 0, 1, 0, 0, 0x00, 0}, 0, 0},
        {"check condition with sense", checkCondition, 2, 18},
        {"sense longer than what came", senseCut, 2, 4},
        {"Response IU", {0x04, 0, 0, 1, 0, 0, 0, 0x05}, 255, 0},
        {"some other IU", {0x07, 0, 0, 1, 0, 0, 0, 0}, 255, 0},
        {"4 bytes", {0x03, 0, 0, 1}, std::nullopt, 0},
    };
    for (const auto& c : cases) {
        const auto iu = UAS::StatusIU::parse(c.bytes);
        ASSERT_EQ(iu.has_value(), c.scsiStatus.has_value()) << c.name;
        // The assertion above has matched presence with the expectation, so a missing unit here is
        // the expected result.
        if (!iu) continue;
        EXPECT_EQ(iu->scsiStatus(), *c.scsiStatus) << c.name;
        EXPECT_EQ(iu->sense.size(), c.senseBytes) << c.name;
        EXPECT_EQ(iu->tag, 1) << c.name;
    }
}

TEST(UASTransport, PipeMapComesFromTheSettingsPipeUsageDescriptors)
{
    // Alternate 1 lists endpoints 01, 82, 83, 04, each with its SuperSpeed
    // companion and then its Pipe Usage; alternate 0 carries pipe usages of its own.
    Bytes bytes{9, 0x02, 0, 0, 1, 1, 0, 0x80, 50};
    const auto endpoint = [&](std::uint8_t address, std::optional<std::uint8_t> pipe) {
        bytes.insert(bytes.end(), {7, 0x05, address, 0x02, 0x00, 0x04, 0});
        bytes.insert(bytes.end(), {6, 0x30, 0, 5, 0, 0});
        if (pipe) bytes.insert(bytes.end(), {4, 0x24, *pipe, 0});
    };
    // Alternate 0 maps pipes 1 and 2 to other endpoints, so a scan that ran across the boundary
    // between settings would give a wrong map.
    bytes.insert(bytes.end(), {9, 0x04, 0, 0, 2, 0x08, 0x06, 0x62, 0});
    endpoint(0x05, 1);
    endpoint(0x86, 2);
    bytes.insert(bytes.end(), {9, 0x04, 0, 1, 4, 0x08, 0x06, 0x62, 0});
    endpoint(0x01, 1);
    endpoint(0x82, 2);
    endpoint(0x83, 3);
    endpoint(0x04, 4);
    // The length is known only once everything is appended: 9 + 9 + 2 × 17 + 9 + 4 × 17 = 129,
    // which still fits in the low byte.
    bytes[2] = static_cast<std::uint8_t>(bytes.size());
    const auto configuration = Platform::USBConfigurationDescriptor::parse(bytes);
    ASSERT_TRUE(configuration.ok()) << configuration.error();
    EXPECT_EQ(UASTransport::pipeMap(*configuration, 0, 1),
              (UASTransport::PipeMap{{1, 0x01}, {2, 0x82}, {3, 0x83}, {4, 0x04}}));
    EXPECT_EQ(UASTransport::pipeMap(*configuration, 0, 0), (UASTransport::PipeMap{{1, 0x05}, {2, 0x86}}));
    // There is no interface 1, and that gives an empty map and not an error.
    EXPECT_TRUE(UASTransport::pipeMap(*configuration, 1, 1).empty());
}

TEST(IOBufferPool, KeepsOneBufferPerNameAndSize)
{
    int made = 0;
    IOBufferPool pool([&](std::size_t size) {
        ++made;
        return Platform::ordinaryUSBBuffer(size);
    });
    const auto data = pool.buffer("data", 65536);
    EXPECT_EQ(pool.buffer("data", 65536), data);
    EXPECT_EQ(made, 1);
    const auto small = pool.buffer("data", 512);
    EXPECT_NE(small, data);
    EXPECT_EQ(pool.buffer("data", 65536), data); // both sizes kept
    EXPECT_NE(pool.buffer("status", 64), pool.buffer("data", 64));
    // The four are data at 65536, 512 and 64 bytes, and status at 64; the repeated requests made
    // none.
    EXPECT_EQ(made, 4);
    // This empties the pool and is no query: the next request has to call the maker again.
    pool.empty();
    EXPECT_NE(pool.buffer("data", 65536), nullptr);
    EXPECT_EQ(made, 5);
}

TEST(IOBufferPool, ReplacesABufferWhoseLengthNoLongerFits)
{
    int made = 0;
    IOBufferPool pool([&](std::size_t size) {
        // The first maker answer is the wrong length, as a maker under memory pressure might give.
        return Platform::ordinaryUSBBuffer(made++ == 0 ? size / 2 : size);
    });
    // Half of 31 is 15, and the pool hands that buffer out as it came. The length is compared on
    // the next request, which makes a new one.
    const auto first = pool.buffer("cbw", 31);
    EXPECT_EQ(first->size(), 15u);
    const auto second = pool.buffer("cbw", 31);
    EXPECT_EQ(second->size(), 31u);
    EXPECT_EQ(made, 2);
}

TEST(InFlight, CountsQueuedRequestsUntilTheirCompletionsRan)
{
    InFlight inFlight;
    inFlight.raise();
    inFlight.raise();
    EXPECT_EQ(inFlight.count(), 2);
    // Nothing lowers the count yet, so the wait runs out and returns false with both requests
    // still counted.
    EXPECT_FALSE(inFlight.waitForNone(std::chrono::milliseconds(5)));
    // Lowers the count from another thread, as completions do, so the wait has to be woken or
    // notice the change across threads.
    std::thread completions([&] {
        inFlight.lower();
        inFlight.lower();
    });
    EXPECT_TRUE(inFlight.waitForNone(std::chrono::seconds(10)));
    completions.join();
    inFlight.lower(); // one too many: never below zero
    EXPECT_EQ(inFlight.count(), 0);
}
