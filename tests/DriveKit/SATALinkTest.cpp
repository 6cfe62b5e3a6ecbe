/*
 * Checks how a SATA link's speeds are decoded from identify data and how they join the USB or PCIe
 * link in one transfer mode. The decoder takes two 16-bit words, or a whole page from which it
 * picks them, and yields a current and a supported speed, either of which may be unknown.
 * TransferMode then turns those speeds, the drive's own link and its fabric flag into display
 * texts that also travel as JSON. Locales are passed in as arguments, so the tests change no
 * global language.
 */
#include "DriveKit/model/SATALink.h"
#include "DriveKit/model/TransferMode.h"

#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace DriveKit;
using Speed = SATALink::Speed;

// Expected links list the current speed first and the supported one second.
TEST(SATALink, FromIdentifyWords)
{
    struct Case {
        std::uint16_t word76, word77;
        std::optional<SATALink> expected;
    };
    // In word 76, bits 1 to 3 flag generations 1 to 3 and the highest one set counts: 0x000E gives
    // gen3, 0x0006 gives gen2. In word 77, bits 1 to 3 hold a number: 0x0006 shifted right by one
    // is 3, so gen3, and 0x0008 gives 4, which is out of range. A bad current speed leaves the
    // supported one standing, but a current speed above the supported one discards both.
    const Case cases[] = {
        {0x000E, 0x0006, SATALink{Speed::gen3, Speed::gen3}},
        {0x0006, 0x0006, std::nullopt},                     // negotiated above what it supports
        {0x001E, 0x0004, SATALink{Speed::gen2, std::nullopt}}, // reserved bits: supported unknown
        {0x000E, 0x0000, SATALink{std::nullopt, Speed::gen3}},
        {0x000E, 0x0007, SATALink{std::nullopt, Speed::gen3}}, // bit 0 of word 77 set: current not valid
        {0x000E, 0x0008, SATALink{std::nullopt, Speed::gen3}}, // code 4 is not a generation
        {0x0002, 0x0002, SATALink{Speed::gen1, Speed::gen1}},
        {0x0006, 0x0002, SATALink{Speed::gen1, Speed::gen2}},
        {0x0010, 0x0000, std::nullopt},
        {0x0000, 0x0006, std::nullopt},
        {0xFFFF, 0x0006, std::nullopt},
        {0x000F, 0x0006, std::nullopt}, // bit 0: not SATA
    };
    for (const auto& c : cases) {
        // std::hex makes a failing row print its words in the same base as the table, without the
        // 0x prefix.
        EXPECT_EQ(SATALink::fromWords(c.word76, c.word77), c.expected) << std::hex << c.word76 << " " << c.word77;
    }
}

TEST(SATALink, FromAWholeIdentifyPage)
{
    std::vector<std::uint8_t> page(512, 0);
    // Word n starts at byte 2n, so word 76 is at 152 and word 77 at 154. The low byte comes first;
    // the high bytes stay zero.
    page[152] = 0x0E; // word 76, little-endian
    page[154] = 0x04; // word 77: gen2 negotiated
    EXPECT_EQ(SATALink::fromIdentify(page), (SATALink{Speed::gen2, Speed::gen3}));
    // Both words still lie within the 511 bytes, yet a page that isn't complete is refused as a
    // whole.
    page.resize(511);
    EXPECT_FALSE(SATALink::fromIdentify(page).has_value());
    EXPECT_FALSE(SATALink::fromIdentify({}).has_value());
}

TEST(SATALink, SpeedNames)
{
    EXPECT_EQ(sataSpeedName(Speed::gen1, Support::Locale::english()), "SATA 1.5\u00A0Gb/s");
    EXPECT_EQ(sataSpeedName(Speed::gen2, Support::Locale::english()), "SATA 3\u00A0Gb/s");
    EXPECT_EQ(sataSpeedName(Speed::gen3, Support::Locale::english()), "SATA 6\u00A0Gb/s");
    // German needs a decimal comma, which shows in gen1 because 1.5 is the one speed here with a
    // fraction.
    EXPECT_EQ(sataSpeedName(Speed::gen1, Support::Locale{"de_DE"}), "SATA 1,5\u00A0Gb/s");
    // Raw values run from 1 to 3; the neighbours on both sides have no speed.
    EXPECT_EQ(sataSpeedFromRawValue(0), std::nullopt);
    EXPECT_EQ(sataSpeedFromRawValue(3), Speed::gen3);
    EXPECT_EQ(sataSpeedFromRawValue(4), std::nullopt);
}

namespace {
// Varies just the three properties the cases below combine: transport, link and fabric flag.
Drive makeDrive(Transport transport, std::optional<LinkInfo> link, bool fabric)
{
    Drive drive;
    drive.bsdName = "disk0";
    drive.model = "APPLE SSD AP1024Z";
    drive.transport = transport;
    drive.link = std::move(link);
    drive.onAppleFabric = fabric;
    return drive;
}
} // namespace

TEST(TransferMode, CombinesLinkAndSATATexts)
{
    // In both values the low four bits are the PCIe generation and the bits above them the lane
    // count: 0x43 reads as 3.0 ×4 for the current link, 0x44 as 4.0 ×4 for the supported one.
    const auto pcie = LinkInfo::pcie(0x43, 0x44, std::nullopt);
    struct Case {
        const char* name;
        Drive drive;
        std::optional<SATALink> sata;
        std::optional<TransferMode> expected;
    };
    // With no facts there is no mode at all. The fabric flag yields appleSilicon when no link is
    // known; once a link is present its texts are used and the flag is left out. A USB link and a
    // SATA link behind it are reported side by side.
    const Case cases[] = {
        {"usb without facts", makeDrive(Transport::usb, std::nullopt, false), std::nullopt, std::nullopt},
        {"apple silicon", makeDrive(Transport::internalNVMe, std::nullopt, true), std::nullopt,
         TransferMode{std::nullopt, std::nullopt, std::nullopt, std::nullopt, true}},
        {"internal without fabric", makeDrive(Transport::internalNVMe, std::nullopt, false), std::nullopt, std::nullopt},
        {"fabric with a link", makeDrive(Transport::internalNVMe, pcie, true), std::nullopt,
         TransferMode{"PCIe 3.0 \u00D74", "PCIe 4.0 \u00D74", std::nullopt, std::nullopt, std::nullopt}},
        {"usb with sata", makeDrive(Transport::usb, LinkInfo::usb(5'000'000'000), false), SATALink{Speed::gen2, Speed::gen3},
         TransferMode{"USB 5\u00A0Gb/s", std::nullopt, "SATA 3\u00A0Gb/s", "SATA 6\u00A0Gb/s", std::nullopt}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto mode = TransferMode::make(c.drive, c.sata, Support::Locale::english());
        EXPECT_EQ(mode, c.expected);
        // Absent modes are valid results, so the JSON round trip is limited to rows that produced
        // one.
        if (mode) {
            EXPECT_EQ(mode->hasSATA(), c.sata.has_value());
            const auto back = TransferMode::fromJson(mode->toJson());
            ASSERT_TRUE(back.ok()) << back.error();
            EXPECT_EQ(back.value(), *mode);
        }
    }
}

TEST(TransferMode, JsonLeavesAbsentFieldsOut)
{
    const TransferMode apple{std::nullopt, std::nullopt, std::nullopt, std::nullopt, true};
    // Comparing the dumped text proves that empty fields are omitted and not written as null.
    EXPECT_EQ(apple.toJson().dump(), R"({"appleSilicon":true})");
    // Null and missing both read as absent, while the wrong type for a field, or an array in place
    // of the object, fails below.
    const auto fromNulls = TransferMode::fromJson(nlohmann::json::parse(R"({"current":null,"sataCurrent":"SATA 3 Gb/s"})"));
    ASSERT_TRUE(fromNulls.ok());
    EXPECT_FALSE(fromNulls->current.has_value());
    EXPECT_EQ(fromNulls->sataCurrent, "SATA 3 Gb/s");
    EXPECT_FALSE(TransferMode::fromJson(nlohmann::json::parse(R"({"appleSilicon":"yes"})")).ok());
    EXPECT_FALSE(TransferMode::fromJson(nlohmann::json::parse(R"(["current"])")).ok());
}
