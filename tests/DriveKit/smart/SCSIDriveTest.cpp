/*
 * Checks the command blocks that carry ATA commands to a drive behind a SCSI bridge, and the code
 * that uses them to name the drive and read its SMART attributes. The first test pins the blocks
 * byte for byte. The others run the real reading code of SCSIDrive against a fake drive that looks
 * up each block in a table of answers and records what it was asked. The table is keyed with the
 * same block builders, so these tests show which command went out, in what order and with what
 * length and timeout, but rely on the first test for the bytes.
 */
#include "DriveKit/smart/scsi/SAT.h"
#include "DriveKit/smart/scsi/SCSIDrive.h"

#include "Pages.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

using namespace DriveKit;
using namespace SmartTestPages;
using Variant = SAT::Variant;
using Bytes = std::vector<std::uint8_t>;

// The two layouts hold the same values in different places. The command EC is byte 14 of the
// 16-byte block but byte 9 of the 12-byte one, and the feature D0 is byte 4 or byte 3. The last
// 12-byte case passes 11, 06, 22 and 33, all different, so that two swapped arguments would show
// up.
TEST(SAT, CommandBlocksByteForByte)
{
    struct Case {
        Bytes block;
        Bytes expected;
    };
    const Case cases[] = {
        {SAT::identify(Variant::sixteen), {0x85, 0x08, 0x0E, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xEC, 0x00}},
        {SAT::identify(Variant::twelve), {0xA1, 0x08, 0x0E, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0xEC, 0x00, 0x00}},
        {SAT::smartReadData(Variant::sixteen), {0x85, 0x08, 0x0E, 0x00, 0xD0, 0x00, 0x01, 0x00, 0x00, 0x00, 0x4F, 0x00, 0xC2, 0x00, 0xB0, 0x00}},
        {SAT::smartReadData(Variant::twelve), {0xA1, 0x08, 0x0E, 0xD0, 0x01, 0x00, 0x4F, 0xC2, 0x00, 0xB0, 0x00, 0x00}},
        {SAT::smartReadThresholds(Variant::sixteen), {0x85, 0x08, 0x0E, 0x00, 0xD1, 0x00, 0x01, 0x00, 0x00, 0x00, 0x4F, 0x00, 0xC2, 0x00, 0xB0, 0x00}},
        {SAT::smartReadThresholds(Variant::twelve), {0xA1, 0x08, 0x0E, 0xD1, 0x01, 0x00, 0x4F, 0xC2, 0x00, 0xB0, 0x00, 0x00}},
        {SAT::pioDataIn(Variant::sixteen, 0x2F, 0x00, 0x06, 0x00, 0x00), {0x85, 0x08, 0x0E, 0x00, 0x00, 0x00, 0x01, 0x00, 0x06, 0x00, 0x00, 0x00, 0x00, 0x00, 0x2F, 0x00}},
        {SAT::pioDataIn(Variant::twelve, 0x2F, 0x11, 0x06, 0x22, 0x33), {0xA1, 0x08, 0x0E, 0x11, 0x01, 0x06, 0x22, 0x33, 0x00, 0x2F, 0x00, 0x00}},
        {Bytes(SAT::inquiry.begin(), SAT::inquiry.end()), {0x12, 0x00, 0x00, 0x00, 0x24, 0x00}},
    };
    for (const auto& c : cases) EXPECT_EQ(c.block, c.expected);
    // The named SMART and identify builders must equal the general builder with fixed arguments,
    // so a change to the layout has to reach all of them.
    for (const auto variant : {Variant::sixteen, Variant::twelve}) {
        EXPECT_EQ(SAT::pioDataIn(variant, 0xB0, 0xD0, 0x00, 0x4F, 0xC2), SAT::smartReadData(variant));
        EXPECT_EQ(SAT::pioDataIn(variant, 0xEC, 0, 0, 0, 0), SAT::identify(variant));
    }
}

namespace {

// A drive that answers by command block: each block maps to its answer, or to
// a failure when it has none.
// Blocks are kept as text keys: a map keyed by byte vectors trips a false
// warning of the compiler's string checks.
std::string keyOf(std::span<const std::uint8_t> block) { return std::string(block.begin(), block.end()); }

// Replaces just the transport call and the log. The methods under test, inquiry(), ataIdentify()
// and smart(), are inherited, so their own logic runs here.
class FakeDrive final : public SCSIDrive {
public:
    std::map<std::string, Bytes> answers;
    std::vector<Bytes> sent;
    // Entry i of sent, lengths and timeouts describes the same call. Failed calls are recorded
    // too, because the lookup comes after the recording.
    std::vector<std::int64_t> lengths;
    std::vector<double> timeouts;

    Support::Result<Bytes, CommandFailure> command(std::span<const std::uint8_t> block, std::int64_t dataIn,
                                                   double timeoutSeconds) override
    {
        const Bytes key(block.begin(), block.end());
        sent.push_back(key);
        lengths.push_back(dataIn);
        timeouts.push_back(timeoutSeconds);
        const auto found = answers.find(keyOf(block));
        if (found == answers.end()) return Support::failure(CommandFailure{"illegal request"});
        return found->second;
    }
    DiagnosticsLog& log() override { return log_; }

private:
    DiagnosticsLog log_;
};

// Puts the vendor at byte 8 and the product at byte 16, cutting both at the given size. Nothing is
// padded with spaces: bytes not written stay 0, so callers pass the padding themselves. A vendor
// longer than 8 characters would be overwritten by the product.
Bytes inquiryAnswer(std::size_t size, const std::string& vendor, const std::string& product)
{
    Bytes bytes(size, 0);
    for (std::size_t i = 0; i < vendor.size() && 8 + i < size; ++i) bytes[8 + i] = static_cast<std::uint8_t>(vendor[i]);
    for (std::size_t i = 0; i < product.size() && 16 + i < size; ++i) bytes[16 + i] = static_cast<std::uint8_t>(product[i]);
    return bytes;
}

const Bytes inquiryBlock(SAT::inquiry.begin(), SAT::inquiry.end());

} // namespace

TEST(SCSIDrive, Inquiry)
{
    FakeDrive drive;
    EXPECT_EQ(drive.inquiry(), std::nullopt); // the command fails
    // 36 is the 24h in byte 4 of the inquiry block: the length given to the transport has to match
    // the one the block asks for.
    EXPECT_EQ(drive.lengths.back(), 36);
    EXPECT_EQ(drive.timeouts.back(), 4.0);

    // The product field ends at byte 16 + 16 = 32, so 31 bytes cut it short and the whole answer
    // is refused, while 32 are enough even though 36 were asked for.
    drive.answers[keyOf(inquiryBlock)] = inquiryAnswer(31, "ASMT    ", "2115           ");
    EXPECT_EQ(drive.inquiry(), std::nullopt);
    drive.answers[keyOf(inquiryBlock)] = inquiryAnswer(32, "ASMT    ", "2115            ");
    EXPECT_EQ(drive.inquiry(), (SCSIDrive::InquiryAnswer{"ASMT", "2115"}));
    // White space goes; a line feed or NUL stays.
    drive.answers[keyOf(inquiryBlock)] = inquiryAnswer(36, "JMicron\n", std::string("Tech\0   ", 8) + "        ");
    // The explicit lengths 8 and 5 keep the embedded NUL, where a plain literal would end at it.
    EXPECT_EQ(drive.inquiry(), (SCSIDrive::InquiryAnswer{"JMicron\n", std::string("Tech\0", 5)}));
    // Neither a rejected command nor a short answer counts as a drive that stopped answering.
    EXPECT_EQ(drive.stoppedAnswering(), false);
}

// The 16-byte block is tried first and the 12-byte one after any answer that can't be used. The
// variant that worked is returned with the identity, and it is what smart() takes as its argument.
TEST(SCSIDrive, IdentifyFallsBackToTheTwelveByteBlock)
{
    const auto identify = page("ata/ssd-identify.hex");
    struct Case {
        const char* name;
        std::map<std::string, Bytes> answers;
        std::optional<Variant> variant;
        // How many blocks must go out: 1 shows that a good first answer ends the search, 2 that
        // there is no further try after the second.
        std::size_t commands;
    };
    // The pages filled with FFh or 0 have the right size and come from a command that succeeded,
    // so the content has to be judged as well as the result.
    const Case cases[] = {
        {"sixteen works", {{keyOf(SAT::identify(Variant::sixteen)), identify}}, Variant::sixteen, 1},
        {"sixteen rejected, twelve works", {{keyOf(SAT::identify(Variant::twelve)), identify}}, Variant::twelve, 2},
        {"sixteen answers all FFh", {{keyOf(SAT::identify(Variant::sixteen)), filled(512, 0xFF)}, {keyOf(SAT::identify(Variant::twelve)), identify}}, Variant::twelve, 2},
        {"sixteen answers short", {{keyOf(SAT::identify(Variant::sixteen)), truncated(identify, 100)}, {keyOf(SAT::identify(Variant::twelve)), identify}}, Variant::twelve, 2},
        {"neither parses", {{keyOf(SAT::identify(Variant::sixteen)), filled(512, 0)}, {keyOf(SAT::identify(Variant::twelve)), filled(512, 0xFF)}}, std::nullopt, 2},
        {"both rejected", {}, std::nullopt, 2},
    };
    for (const auto& c : cases) {
        FakeDrive drive;
        drive.answers = c.answers;
        const auto answer = drive.ataIdentify();
        EXPECT_EQ(answer.has_value(), c.variant.has_value()) << c.name;
        if (answer) {
            EXPECT_EQ(answer->variant, *c.variant) << c.name;
            EXPECT_EQ(answer->identity.model, "CT1000MX500SSD1") << c.name;
        }
        EXPECT_EQ(drive.sent.size(), c.commands) << c.name;
        // Both tries ask for one 512-byte sector, and the second gets the full 4 seconds again.
        for (std::size_t i = 0; i < drive.sent.size(); ++i) {
            EXPECT_EQ(drive.lengths[i], 512);
            EXPECT_EQ(drive.timeouts[i], 4.0);
        }
    }
}

TEST(SCSIDrive, SmartReadsDataThenThresholds)
{
    const auto data = page("ata/ssd-data.hex");
    const auto thresholds = page("ata/ssd-thresholds.hex");
    for (const auto variant : {Variant::sixteen, Variant::twelve}) {
        FakeDrive drive;
        drive.answers = {{keyOf(SAT::smartReadData(variant)), data}, {keyOf(SAT::smartReadThresholds(variant)), thresholds}};
        const auto attributes = drive.smart(variant);
        ASSERT_EQ(attributes.size(), 22u);
        // The threshold comes from the second page, so a 10 here shows that the two pages were
        // joined.
        EXPECT_EQ(attributes[1].threshold, 10);
        EXPECT_EQ(drive.sent, (std::vector<Bytes>{SAT::smartReadData(variant), SAT::smartReadThresholds(variant)}));

        // A failed thresholds read still gives the attributes, with thresholds of 0.
        drive.answers.erase(keyOf(SAT::smartReadThresholds(variant)));
        const auto without = drive.smart(variant);
        ASSERT_EQ(without.size(), 22u);
        for (const auto& attribute : without) EXPECT_EQ(attribute.threshold, 0);

        // A failed data read gives nothing, and the thresholds are not asked for.
        FakeDrive noData;
        noData.answers = {{keyOf(SAT::smartReadThresholds(variant)), thresholds}};
        // The thresholds are available from this drive, so a single sent block proves that the
        // failed data read ended the work.
        EXPECT_TRUE(noData.smart(variant).empty());
        EXPECT_EQ(noData.sent.size(), 1u);
    }
    // The other variant's blocks are not the ones sent.
    FakeDrive drive;
    // smart() keeps to the variant it is given. Falling back from one block size to the other is
    // left to ataIdentify().
    drive.answers = {{keyOf(SAT::smartReadData(Variant::sixteen)), data}};
    EXPECT_TRUE(drive.smart(Variant::twelve).empty());
}
