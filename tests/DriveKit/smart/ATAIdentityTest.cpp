/*
 * Checks how ATAIdentity::parse turns a 512-byte ATA identify page into texts, sizes, flags and
 * link speeds, and when it gives no identity at all. Stored fixture pages are read first, to check
 * many fields of one page together. The later tests start from a nearly empty page and set just
 * the words that one rule depends on, so a failure points to that rule. Capacity is derived from
 * the sector count and sector size, and is also checked on an identity built by hand.
 */
#include "DriveKit/smart/ata/ATAIdentity.h"

#include "Pages.h"

#include <gtest/gtest.h>

#include <limits>

using namespace DriveKit;
using namespace SmartTestPages;

namespace {

// A page whose words are all 0 except word 0, so it counts as an answer.
std::vector<std::uint8_t> minimalPage()
{
    std::vector<std::uint8_t> bytes(512, 0);
    bytes[0] = 0x40;
    return bytes;
}

void putWord(std::vector<std::uint8_t>& bytes, std::size_t word, std::uint16_t value) { put16(bytes, word * 2, value); }

// Stores text as ATA does: the first character of each pair in the word's high byte.
void putAtaText(std::vector<std::uint8_t>& bytes, std::size_t firstWord, std::size_t words, std::string text, char pad)
{
    // The text is padded, or cut, to fill its field exactly, so the loop can take two characters
    // per word. With " SVT02B6" in 4 words from word 23, word 23 becomes 2053h: the space in the
    // high byte, the S in the low one.
    text.resize(words * 2, pad);
    for (std::size_t n = 0; n < words; ++n) {
        putWord(bytes, firstWord + n,
                static_cast<std::uint16_t>(static_cast<std::uint8_t>(text[2 * n]) << 8 | static_cast<std::uint8_t>(text[2 * n + 1])));
    }
}

} // namespace

TEST(ATAIdentity, ReadsTheFixturePages)
{
    const auto ssd = ATAIdentity::parse(page("ata/ssd-identify.hex"));
    ASSERT_TRUE(ssd);
    EXPECT_EQ(ssd->model, "CT1000MX500SSD1");
    EXPECT_EQ(ssd->serial, "2047E4A1B2C3");
    EXPECT_EQ(ssd->firmware, "M3CR043");
    EXPECT_EQ(ssd->rotationRate, 1);
    EXPECT_EQ(ssd->isSSD(), true);
    EXPECT_EQ(ssd->sectors, 1953525168u);
    EXPECT_TRUE(ssd->smartSupported);
    EXPECT_TRUE(ssd->smartEnabled);
    EXPECT_EQ(ssd->logicalSectorSize, 512);
    EXPECT_EQ(ssd->capacityBytes(), 1953525168ll * 512);
    EXPECT_EQ(ssd->sataLink, (SATALink{SATALink::Speed::gen3, SATALink::Speed::gen3}));

    const auto hdd = ATAIdentity::parse(page("ata/hdd-identify.hex"));
    ASSERT_TRUE(hdd);
    EXPECT_EQ(hdd->model, "WDC WD40EFRX-68N32N0");
    EXPECT_EQ(hdd->isSSD(), false);
    EXPECT_EQ(hdd->rotationRate, 5400);
    EXPECT_EQ(hdd->logicalSectorSize, 512); // word 106 = 6003h: bit 12 clear
    EXPECT_EQ(hdd->sataLink, (SATALink{SATALink::Speed::gen2, SATALink::Speed::gen3}));

    const auto big = ATAIdentity::parse(page("ata/4k-identify.hex"));
    ASSERT_TRUE(big);
    EXPECT_EQ(big->logicalSectorSize, 4096);
    EXPECT_EQ(big->capacityBytes(), 1953506646ll * 4096);
}

TEST(ATAIdentity, Validity)
{
    // One missing byte is enough to refuse a page. So is a page that repeats 00h or FFh
    // throughout, even at full length.
    EXPECT_FALSE(ATAIdentity::parse(truncated(page("ata/ssd-identify.hex"), 511)));
    EXPECT_FALSE(ATAIdentity::parse(filled(512, 0x00)));
    EXPECT_FALSE(ATAIdentity::parse(filled(512, 0xFF)));
    EXPECT_FALSE(ATAIdentity::parse({}));

    // All FFh but one zero byte: an identity, its texts made of replacement characters.
    auto nearlyOnes = filled(512, 0xFF);
    // Byte 300 lies in word 150, which none of the checks below depends on, so the fields they
    // read still hold FFFFh.
    nearlyOnes[300] = 0x00;
    const auto odd = ATAIdentity::parse(nearlyOnes);
    ASSERT_TRUE(odd);
    EXPECT_EQ(odd->model.substr(0, 3), "\xEF\xBF\xBD");
    EXPECT_EQ(odd->rotationRate, std::nullopt); // word 217 = FFFFh
    EXPECT_TRUE(odd->smartSupported);
    EXPECT_EQ(odd->sectors, std::numeric_limits<std::uint64_t>::max());
    // 2^64 - 1 sectors of 512 bytes do not fit a signed 64-bit number, so the capacity stops at
    // the maximum instead of wrapping.
    EXPECT_EQ(odd->capacityBytes(), std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(odd->logicalSectorSize, 512); // word 106 = FFFFh: bit 15 set, not valid

    // Bytes past 512 are ignored.
    auto longer = page("ata/ssd-identify.hex");
    longer.resize(1024, 0xAB);
    EXPECT_EQ(ATAIdentity::parse(longer), ATAIdentity::parse(page("ata/ssd-identify.hex")));
}

TEST(ATAIdentity, Texts)
{
    auto bytes = minimalPage();
    // The model takes words 27 to 46, the serial words 10 to 19 and the firmware words 23 to 26:
    // 40, 20 and 8 characters.
    putAtaText(bytes, 27, 20, "Samsung SSD 870 EVO 1TB", ' ');
    putAtaText(bytes, 10, 10, "S6PTNX0R", '\0');
    putAtaText(bytes, 23, 4, " SVT02B6", ' ');
    const auto identity = ATAIdentity::parse(bytes);
    ASSERT_TRUE(identity);
    EXPECT_EQ(identity->model, "Samsung SSD 870 EVO 1TB");
    EXPECT_EQ(identity->serial, "S6PTNX0R"); // NUL padding trimmed
    EXPECT_EQ(identity->firmware, "SVT02B6"); // leading space trimmed
}

TEST(ATAIdentity, WordRules)
{
    struct Case {
        std::uint16_t word217;
        std::optional<int> rotation;
        std::optional<bool> isSSD;
    };
    // Word 217 of 1 means no rotation, and 1C20h is 7200 rpm. 0 and FFFFh say nothing, so isSSD()
    // stays empty rather than false, and callers must handle three answers.
    for (const auto& c : {Case{0x0001, 1, true}, Case{0x1C20, 7200, false}, Case{0x0000, std::nullopt, std::nullopt},
                          Case{0xFFFF, std::nullopt, std::nullopt}}) {
        auto bytes = minimalPage();
        putWord(bytes, 217, c.word217);
        const auto identity = ATAIdentity::parse(bytes);
        ASSERT_TRUE(identity);
        EXPECT_EQ(identity->rotationRate, c.rotation) << c.word217;
        EXPECT_EQ(identity->isSSD(), c.isSSD) << c.word217;
    }

    auto sectors = minimalPage();
    // Word 60 is the low half and word 61 the high half: 0FFFFFFFh is 268435455. Words 100 to 103
    // are still 0 here, so this smaller count is used.
    putWord(sectors, 60, 0xFFFF);
    putWord(sectors, 61, 0x0FFF);
    EXPECT_EQ(ATAIdentity::parse(sectors)->sectors, 268435455u);
    putWord(sectors, 103, 0x0001); // the 48-bit count is read as 64 bits, word 103 included
    EXPECT_EQ(ATAIdentity::parse(sectors)->sectors, std::uint64_t{1} << 48);

    struct SizeCase {
        std::uint16_t word106;
        std::uint32_t words117118;
        std::int64_t size;
    };
    // Words 117 and 118 count 16-bit words, so 2048 gives 4096 bytes. They are used when word 106
    // has bit 15 clear and bits 14 and 12 set. 255 would give 510 bytes, under the minimum, so 512
    // is kept. The last case needs 64-bit arithmetic: FFFFFFFFh doubled is 8589934590.
    for (const auto& c : {SizeCase{0x5000, 2048, 4096}, SizeCase{0x4000, 2048, 512}, SizeCase{0x5000, 255, 512},
                          SizeCase{0x5000, 256, 512}, SizeCase{0xD000, 2048, 512}, SizeCase{0x7000, 0xFFFFFFFF, 8589934590}}) {
        auto bytes = minimalPage();
        putWord(bytes, 106, c.word106);
        putWord(bytes, 117, static_cast<std::uint16_t>(c.words117118 & 0xFFFF));
        putWord(bytes, 118, static_cast<std::uint16_t>(c.words117118 >> 16));
        EXPECT_EQ(ATAIdentity::parse(bytes)->logicalSectorSize, c.size) << std::hex << c.word106 << " " << c.words117118;
    }

    ATAIdentity huge;
    huge.sectors = std::uint64_t{1} << 62;
    huge.logicalSectorSize = 4096;
    EXPECT_EQ(huge.capacityBytes(), std::numeric_limits<std::int64_t>::max());

    auto smart = minimalPage();
    putWord(smart, 82, 0x0001);
    // All bits but bit 0 are set, so SMART must read as disabled: the other bits of word 85 do not
    // count.
    putWord(smart, 85, 0xFFFE);
    EXPECT_TRUE(ATAIdentity::parse(smart)->smartSupported);
    EXPECT_FALSE(ATAIdentity::parse(smart)->smartEnabled);
}
