/*
 * Checks how an ATA drive is sorted into a family, whose preset lists the attribute ids to use for
 * it. A known spinning drive is settled before its model is looked at, and a model rule wins over
 * the firmware. Attribute ids and looser words in the model can settle drives those leave open,
 * and generic is the answer when nothing matches. Kinds also convert to text and back.
 */
#include "DriveKit/smart/ata/ATAFamily.h"

#include <gtest/gtest.h>

#include <initializer_list>

using namespace DriveKit;
using Kind = ATAFamily::Kind;

namespace {

std::map<std::uint8_t, ATAAttribute> attributesWith(std::initializer_list<std::uint8_t> ids)
{
    // Just the ids vary between rows. The values are the same for each attribute, so a change in
    // the result comes from which ids are present.
    std::map<std::uint8_t, ATAAttribute> attributes;
    for (const auto id : ids) attributes[id] = ATAAttribute{id, 0, 100, 100, 0, 0};
    return attributes;
}

} // namespace

TEST(ATAFamily, Detection)
{
    struct Case {
        const char* model;
        std::optional<const char*> firmware;
        // The ids live as long as the table because its rows are initialised in place. A Case
        // copied to outlive the table would refer to ids that are gone.
        std::initializer_list<std::uint8_t> ids;
        // No value means unknown, which differs from false: the same model is a hard drive with
        // false but crucial with no value.
        std::optional<bool> isSSD;
        Kind kind;
        std::uint64_t pendingNoise;
    };
    // Signatures need some ids present and others absent. 173, 244, 245 and 246 give phison, but
    // adding 167 makes the drive generic. Likewise 168 with 245 gives siliconMotion until 230
    // joins them, and 168 alone is not enough.
    const Case cases[] = {
        // A known spinning drive is a hard drive whatever its model says.
        {"Crucial_CT500MX500SSD1", {}, {}, false, Kind::hardDrive, 0},
        {"Crucial_CT500MX500SSD1", {}, {}, std::nullopt, Kind::crucial, 1},
        {"Crucial_CT500MX500SSD1", {}, {}, true, Kind::crucial, 1},
        {"crucial_ct500mx500ssd1", {}, {}, true, Kind::crucial, 1}, // case-insensitive
        {"CT1000BX500SSD1", {}, {}, true, Kind::crucial, 0},
        {"CT1000MX500SSD1", {}, {}, true, Kind::crucial, 1},
        {"Micron_1100_MTFDDAK512TBN", {}, {}, true, Kind::crucial, 0},
        {"CT240BX200SSD1", {}, {}, true, Kind::siliconMotion, 0}, // not rule 1, rule 3
        {"WDS500G2B0A-00SM50", {}, {}, true, Kind::marvellSanDisk, 0},
        {"SanDisk SDSSDA-240G", {}, {}, true, Kind::marvellSanDisk, 0},
        {"SanDisk SSD PLUS 1000GB", {}, {}, true, Kind::marvellSanDisk, 0},
        {"ADATA SU800", {}, {}, true, Kind::siliconMotion, 0},
        {"TS256GSSD230S", {}, {}, true, Kind::siliconMotion, 0},
        {"KINGSTON SA400S37240G", {}, {}, true, Kind::kingston, 0}, // no rule: the word "kingston"
        {"KINGSTON SUV300S37A240G", {}, {}, true, Kind::phison, 0},
        {"PNY CS900 240GB SSD", {}, {}, true, Kind::phison, 0},
        {"Lexar 256GB SSD", {}, {}, true, Kind::lexar, 0},
        {"TOSHIBA-TR150", {}, {}, true, Kind::toshibaOCZ, 0},
        {"KINGSTON SV200S3128G", {}, {}, true, Kind::jmicron, 0},
        {"NT-256 2242", {}, {}, true, Kind::jmicron, 0},
        {"NT-2567", {}, {}, true, Kind::generic, 0}, // \b after the size
        // Firmware when no model rule matched; a model rule wins over the firmware.
        {"Generic SSD 240GB", "SBFM61.3", {}, true, Kind::phison, 0},
        {"Generic SSD 240GB", "sbfm61.3", {}, true, Kind::phison, 0},
        {"Generic SSD 240GB", "XSBFM61", {}, true, Kind::generic, 0}, // anchored at the start
        {"WDS100T2B0A", "SBFM61.3", {}, true, Kind::marvellSanDisk, 0},
        // Attribute signatures.
        {"Generic SSD", {}, {230, 233, 234}, true, Kind::marvellSanDisk, 0},
        {"Generic SSD", {}, {230, 233}, true, Kind::generic, 0},
        {"Generic SSD", {}, {173, 244, 245, 246}, true, Kind::phison, 0},
        {"Generic SSD", {}, {173, 244, 245, 246, 167}, std::nullopt, Kind::generic, 0},
        {"Generic SSD", {}, {168, 245}, true, Kind::siliconMotion, 0},
        {"Generic SSD", {}, {168, 167}, true, Kind::siliconMotion, 0},
        {"Generic SSD", {}, {168, 245, 230}, true, Kind::generic, 0},
        {"Generic SSD", {}, {168}, true, Kind::generic, 0},
        // The last words of the model.
        {"INTEL SSDSC2KW256G8", {}, {}, true, Kind::intel, 0},
        {"Some Kingston drive", {}, {9}, true, Kind::kingston, 0},
        {"Vendor X SSD", {}, {}, std::nullopt, Kind::generic, 0},
        {"", {}, {}, std::nullopt, Kind::generic, 0},
    };
    for (const auto& c : cases) {
        const auto firmware = c.firmware ? std::optional<std::string_view>(*c.firmware) : std::nullopt;
        const auto family = ATAFamily::detect(c.model, firmware, attributesWith(c.ids), c.isSSD);
        EXPECT_EQ(family.kind, c.kind) << c.model << " / " << c.firmware.value_or("-") << " → "
                                       << ataFamilyKindRawValue(family.kind);
        // This is finer than the kind: the MX500 models have 1, while the BX500 is also crucial
        // and has 0.
        EXPECT_EQ(family.pendingNoise, c.pendingNoise) << c.model;
    }
}

TEST(ATAFamily, Presets)
{
    const auto& generic = ATAFamily::preset(Kind::generic);
    // The ids are in a vector and not in ascending order, so the comparison fixes their order as
    // well as their presence. The ignored ids further down are a set, where order plays no part.
    EXPECT_EQ(generic.life, (std::vector<std::uint8_t>{231, 233, 177, 202, 169}));
    EXPECT_TRUE(generic.eraseCounts);
    EXPECT_EQ(generic.written, std::nullopt);
    EXPECT_EQ(generic.averageErase, (std::vector<std::uint8_t>{167, 173}));
    EXPECT_EQ(generic.spare, (std::vector<std::uint8_t>{232, 170}));

    EXPECT_EQ(ATAFamily::preset(Kind::crucial).written, (ATAFamily::Written{246, 512}));
    EXPECT_EQ(ATAFamily::preset(Kind::siliconMotion).written, (ATAFamily::Written{241, 33554432}));
    EXPECT_EQ(ATAFamily::preset(Kind::phison).ignored, (std::set<std::uint8_t>{3, 7, 8, 10, 197}));
    EXPECT_EQ(ATAFamily::preset(Kind::jmicron).ignored.size(), 8u);
    EXPECT_TRUE(ATAFamily::preset(Kind::hardDrive).life.empty());
}

TEST(ATAFamily, KindRawValues)
{
    // The loop relies on the kinds being numbered from 0 to jmicron without gaps. A kind added
    // after jmicron is not checked until this bound moves.
    for (int i = 0; i <= static_cast<int>(Kind::jmicron); ++i) {
        const auto kind = static_cast<Kind>(i);
        EXPECT_EQ(ataFamilyKindFromRawValue(ataFamilyKindRawValue(kind)), kind);
        EXPECT_EQ(ATAFamily::preset(kind).kind, kind);
    }
    EXPECT_EQ(ataFamilyKindRawValue(Kind::toshibaOCZ), "toshibaOCZ");
    // Text that is no raw value gives nothing, rather than falling back to generic.
    EXPECT_EQ(ataFamilyKindFromRawValue("Phison"), std::nullopt);
    EXPECT_EQ(ataFamilyKindFromRawValue(""), std::nullopt);
}
