/*
 * Tests the way an ATA command travels through a SCSI layer and back, without hardware. It
 * compares the 16-byte and 12-byte blocks built for each command with fixed bytes, then drives
 * BlockChoice with scripted bridges to see which block it sends and remembers. On the return path
 * it feeds SenseData stored pages, cut pages and noise, and checks how interpret turns SCSI, host
 * and driver status plus sense into one Outcome. The blockRefused flag of that Outcome links both
 * halves, since BlockChoice decides by it.
 */
#include "Platform/smart/ATAPassThrough.h"
#include "Platform/smart/HexPage.h"
#include "Platform/smart/SenseData.h"

#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>

using namespace Platform;
using namespace Platform::IOReturnCode;
using Bytes = std::vector<std::uint8_t>;

namespace {

// Loads a stored sense page. A failed load marks the test as failed but does not stop it; the
// caller then works with an empty page.
Bytes sensePage(const std::string& name)
{
    auto page = HexPage::load(TestSupport::fixturePath("pages/sense/" + name));
    EXPECT_TRUE(page.ok());
    return page.ok() ? page.value() : Bytes{};
}

Bytes bytesOf(const std::array<std::uint8_t, 16>& block) { return Bytes(block.begin(), block.end()); }

} // namespace

TEST(ATAPassThrough, BlocksByteForByte)
{
    using namespace ATAPassThrough;
    struct Case {
        Bytes block;
        Bytes expected;
    };
    // The pairs that differ only in an argument show where it lands: smartReadLog(6, 1) puts the
    // count 0x01 in byte 6 and the log address 0x06 in byte 8, and smartReadLog(0xA1, 2) puts 0x02
    // and 0xA1 there. The off-line test's flag likewise turns byte 8 from 0x01 into 0x02.
    const Case cases[] = {
        {bytesOf(block(smartReadData(), Transfer::fromDevice)),
         {0x85, 0x08, 0x0E, 0x00, 0xD0, 0x00, 0x01, 0x00, 0x00, 0x00, 0x4F, 0x00, 0xC2, 0x00, 0xB0, 0x00}},
        {bytesOf(block(smartReadThresholds(), Transfer::fromDevice)),
         {0x85, 0x08, 0x0E, 0x00, 0xD1, 0x00, 0x01, 0x00, 0x00, 0x00, 0x4F, 0x00, 0xC2, 0x00, 0xB0, 0x00}},
        {bytesOf(block(identifyDevice(), Transfer::fromDevice)),
         {0x85, 0x08, 0x0E, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xEC, 0x00}},
        {bytesOf(block(smartReadLog(6, 1), Transfer::fromDevice)),
         {0x85, 0x08, 0x0E, 0x00, 0xD5, 0x00, 0x01, 0x00, 0x06, 0x00, 0x4F, 0x00, 0xC2, 0x00, 0xB0, 0x00}},
        {bytesOf(block(smartReadLog(0xA1, 2), Transfer::fromDevice)),
         {0x85, 0x08, 0x0E, 0x00, 0xD5, 0x00, 0x02, 0x00, 0xA1, 0x00, 0x4F, 0x00, 0xC2, 0x00, 0xB0, 0x00}},
        // Non-data commands: protocol 3, CK_COND so the registers come back.
        {bytesOf(block(smartReturnStatus(), Transfer::none)),
         {0x85, 0x06, 0x20, 0x00, 0xDA, 0x00, 0x00, 0x00, 0x00, 0x00, 0x4F, 0x00, 0xC2, 0x00, 0xB0, 0x00}},
        {bytesOf(block(smartExecuteOffLineImmediate(false), Transfer::none)),
         {0x85, 0x06, 0x20, 0x00, 0xD4, 0x00, 0x00, 0x00, 0x01, 0x00, 0x4F, 0x00, 0xC2, 0x00, 0xB0, 0x00}},
        {bytesOf(block(smartExecuteOffLineImmediate(true), Transfer::none)),
         {0x85, 0x06, 0x20, 0x00, 0xD4, 0x00, 0x00, 0x00, 0x02, 0x00, 0x4F, 0x00, 0xC2, 0x00, 0xB0, 0x00}},
    };
    for (const auto& c : cases) EXPECT_EQ(c.block, c.expected);

    // CHECK POWER MODE: non-data, its answer in the count register the CK_COND sense brings back.
    EXPECT_EQ(bytesOf(block(checkPowerMode(), Transfer::none)),
              (Bytes{0x85, 0x06, 0x20, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xE5, 0x00}));
    // The 12-byte block carries the same registers, without their upper halves.
    const auto twelve = [](const std::array<std::uint8_t, 12>& b) { return Bytes(b.begin(), b.end()); };
    EXPECT_EQ(twelve(block12(smartReadData(), Transfer::fromDevice)),
              (Bytes{0xA1, 0x08, 0x0E, 0xD0, 0x01, 0x00, 0x4F, 0xC2, 0x00, 0xB0, 0x00, 0x00}));
    // Compared with the 16-byte block for the same command, 0xD5 moves from byte 4 to 3, the count
    // 0x01 from 6 to 4, the log address 0x06 from 8 to 5, and 0xB0 from 14 to 9.
    EXPECT_EQ(twelve(block12(smartReadLog(6, 1), Transfer::fromDevice)),
              (Bytes{0xA1, 0x08, 0x0E, 0xD5, 0x01, 0x06, 0x4F, 0xC2, 0x00, 0xB0, 0x00, 0x00}));
    EXPECT_EQ(twelve(block12(smartReturnStatus(), Transfer::none)),
              (Bytes{0xA1, 0x06, 0x20, 0xDA, 0x00, 0x00, 0x4F, 0xC2, 0x00, 0xB0, 0x00, 0x00}));
    EXPECT_EQ(twelve(block12(identifyDevice(), Transfer::fromDevice)),
              (Bytes{0xA1, 0x08, 0x0E, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0xEC, 0x00, 0x00}));
}

// Which block a disk's commands go in: a USB bridge that refuses the 16-byte
// block's operation code gets the 12-byte one, from then on; a libata disk,
// a drive that refuses the command itself and a bridge that knows neither
// block keep the 16-byte one.
TEST(ATAPassThrough, TheBlockADiskTakes)
{
    using namespace ATAPassThrough;
    // This outcome and driveRefused have the same status, unsupported. Only the last field tells a
    // refused block from a refused command, so a choice made by status alone would wrongly try the
    // 12-byte block on a drive that had already answered.
    const Outcome refusedBlock{unsupported, std::nullopt, true};
    const Outcome answered{success, std::nullopt, false};
    const Outcome driveRefused{unsupported, ATARegisters{.error = 0x04, .status = 0x51}, false};
    struct Case {
        const char* what;
        bool overUSB;
        std::function<Outcome(std::uint8_t operationCode)> bridge; // the answer to a block, by its operation code
        std::vector<std::uint8_t> sentFirst;                       // operation codes of the first command's blocks
        IOReturn firstStatus;
        std::uint8_t secondCommandIn;                               // the next command's block
    };
    // A switch lasts only if the 12-byte block gets through. In the first case 0x85 is refused,
    // 0xA1 succeeds, and the next command starts with 0xA1. Where both are refused, the first
    // command reports unsupported and the next starts with 0x85 again.
    const Case cases[] = {
        {"a bridge that knows only the 12-byte block", true,
         [&](std::uint8_t code) { return code == 0x85 ? refusedBlock : answered; }, {0x85, 0xA1}, success, 0xA1},
        {"a bridge that knows the 16-byte block", true, [&](std::uint8_t) { return answered; }, {0x85}, success, 0x85},
        {"a bridge that knows neither", true, [&](std::uint8_t) { return refusedBlock; }, {0x85, 0xA1}, unsupported, 0x85},
        {"the drive refuses the command", true, [&](std::uint8_t) { return driveRefused; }, {0x85}, unsupported, 0x85},
        {"a libata disk is never sent the 12-byte block", false, [&](std::uint8_t) { return refusedBlock; }, {0x85},
         unsupported, 0x85},
    };
    for (const auto& c : cases) {
        // One choice serves both commands of a case, because what it learned from the first is
        // what the second checks. A new one per case keeps that memory from leaking into the next.
        BlockChoice choice(c.overUSB);
        std::vector<std::uint8_t> sent;
        const auto send = [&](std::span<const std::uint8_t> block) {
            sent.push_back(block[0]);
            EXPECT_EQ(block.size(), block[0] == 0x85 ? 16u : 12u) << c.what;
            return c.bridge(block[0]);
        };
        EXPECT_EQ(choice.send(smartReadData(), Transfer::fromDevice, send).status, c.firstStatus) << c.what;
        EXPECT_EQ(sent, c.sentFirst) << c.what;
        // Emptied so that the front element below is the first block of the second command. Later
        // blocks are not compared, since a bridge that refuses both may be sent a second one
        // again.
        sent.clear();
        (void)choice.send(smartReturnStatus(), Transfer::none, send);
        ASSERT_FALSE(sent.empty()) << c.what;
        EXPECT_EQ(sent.front(), c.secondCommandIn) << c.what;
    }
}

TEST(SenseData, ParsesTheFixtures)
{
    const auto ok = SenseData::parse(sensePage("return-ok.hex"));
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->responseCode, 0x72);
    EXPECT_EQ(ok->senseKey, 0x01);
    EXPECT_EQ(ok->additionalQualifier, 0x1D);
    ASSERT_TRUE(ok->registers);
    EXPECT_EQ(ok->registers->lbaMid, 0x4F);
    EXPECT_EQ(ok->registers->lbaHigh, 0xC2);
    EXPECT_EQ(ok->registers->status, 0x50);
    EXPECT_EQ(ATAPassThrough::thresholdExceeded(*ok->registers), false);

    const auto exceeded = SenseData::parse(sensePage("return-exceeded.hex"));
    EXPECT_EQ(ATAPassThrough::thresholdExceeded(*exceeded->registers), true);

    const auto fixed = SenseData::parse(sensePage("fixed-exceeded.hex"));
    ASSERT_TRUE(fixed);
    EXPECT_EQ(fixed->responseCode, 0x70);
    ASSERT_TRUE(fixed->registers);
    EXPECT_EQ(fixed->registers->status, 0x50);
    EXPECT_EQ(ATAPassThrough::thresholdExceeded(*fixed->registers), true);

    const auto refused = SenseData::parse(sensePage("aborted.hex"));
    EXPECT_EQ(refused->senseKey, 0x0B);
    EXPECT_EQ(refused->registers->error, 0x04);

    // The answer has three states. Registers that match neither the healthy nor the exceeded
    // pattern give no verdict, rather than passing for a healthy drive.
    ATARegisters other;
    other.lbaMid = 0x12;
    EXPECT_EQ(ATAPassThrough::thresholdExceeded(other), std::nullopt);
}

TEST(SenseData, HostileBytes)
{
    const auto full = sensePage("return-ok.hex");
    // Tries each proper prefix of the page. No bytes give no sense at all; from one byte on there
    // is a result, but without registers.
    for (std::size_t size = 0; size < full.size(); ++size) {
        const Bytes cut(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(size));
        const auto sense = SenseData::parse(cut);
        EXPECT_EQ(sense.has_value(), size > 0) << size;
        if (sense) {
            EXPECT_FALSE(sense->registers) << size; // a cut descriptor is not read
        }
    }
    // A descriptor list whose stated length runs past the bytes given.
    auto lying = full;
    // Byte 7 states the length of the whole descriptor list and byte 9 that of its first
    // descriptor. Both now claim 255 bytes, far more than the page holds.
    lying[7] = 0xFF;
    lying[9] = 0xFF;
    EXPECT_FALSE(SenseData::parse(lying)->registers);
    EXPECT_FALSE(SenseData::parse(Bytes(18, 0x00)));
    EXPECT_FALSE(SenseData::parse(Bytes(32, 0xFF)));
    // Fixed format without "ATA pass-through information available" carries no registers.
    Bytes fixed(18, 0);
    // In the fixed format the sense key sits in byte 2 and the additional code in byte 12, so the
    // key is still read although no registers follow.
    fixed[0] = 0x70;
    fixed[2] = 0x05;
    fixed[12] = 0x24;
    const auto illegal = SenseData::parse(fixed);
    EXPECT_EQ(illegal->senseKey, 0x05);
    EXPECT_FALSE(illegal->registers);

    // The fixed seed gives the same 2000 inputs on each run, so a failure can be repeated. Sizes
    // run from 0 to 63.
    std::mt19937 generator(7);
    for (int round = 0; round < 2000; ++round) {
        Bytes noise(static_cast<std::size_t>(generator() % 64));
        for (auto& b : noise) b = static_cast<std::uint8_t>(generator());
        // Forces a first byte from 0x70 to 0x73. Left random, only about one buffer in 64 would
        // start that way and most would be turned down at the first byte. The parse result is
        // dropped: the round only has to end without a crash.
        if (!noise.empty()) noise[0] = static_cast<std::uint8_t>(0x70 + generator() % 4);
        (void)SenseData::parse(noise);
    }
}

TEST(ATAPassThrough, InterpretsWhatCameBack)
{
    const auto ok = sensePage("return-ok.hex");
    const auto refused = sensePage("aborted.hex");
    Bytes illegal(18, 0);
    illegal[0] = 0x70;
    illegal[2] = 0x05;
    // Differs from illegal in byte 12 alone. Both give the status unsupported, but only this one
    // may set blockRefused.
    Bytes unknownCode = illegal;
    unknownCode[12] = 0x20; // invalid command operation code
    Bytes medium(18, 0);
    medium[0] = 0x70;
    medium[2] = 0x03;
    Bytes becoming(18, 0);
    becoming[0] = 0x70;
    becoming[2] = 0x02;
    struct Case {
        const char* name;
        std::uint8_t scsi;
        std::uint16_t host, driver;
        Bytes sense;
        IOReturn status;
        bool registers;
    };
    // A check condition is not a failure by itself: with the registers of return-ok.hex it counts
    // as success, and without sense it is an I/O error. Host and driver codes count even when the
    // SCSI status is 0x00, as the timeout and device-gone rows show.
    const Case cases[] = {
        {"good, no sense", 0x00, 0, 0, {}, success, false},
        {"check condition with the registers", 0x02, 0, 0x08, ok, success, true},
        {"the bridge rejects the block", 0x02, 0, 0x08, illegal, unsupported, false},
        {"the bridge does not know the block's operation code", 0x02, 0, 0x08, unknownCode, unsupported, false},
        {"the drive aborts the command", 0x02, 0, 0x08, refused, unsupported, true},
        {"medium error", 0x02, 0, 0x08, medium, ioError, false},
        {"not ready", 0x02, 0, 0x08, becoming, notReady, false},
        {"check condition without sense", 0x02, 0, 0, {}, ioError, false},
        {"transport timeout", 0x00, 0x03, 0, {}, timeout, false},
        {"driver timeout", 0x00, 0, 0x06, {}, timeout, false},
        {"device gone", 0x00, 0x01, 0, {}, noDevice, false},
        {"busy", 0x08, 0, 0, {}, busy, false},
        {"reservation conflict", 0x18, 0, 0, {}, exclusiveAccess, false},
        {"other host trouble", 0x00, 0x07, 0, {}, ioError, false},
    };
    for (const auto& c : cases) {
        const auto outcome = ATAPassThrough::interpret({c.scsi, c.host, c.driver, c.sense});
        EXPECT_EQ(outcome.status, c.status) << c.name;
        EXPECT_EQ(outcome.registers.has_value(), c.registers) << c.name;
        // Only an unknown operation code says the block never reached the drive.
        EXPECT_EQ(outcome.blockRefused, c.sense == unknownCode) << c.name;
    }
}
