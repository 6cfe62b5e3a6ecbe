/*
 * Checks how SMART attributes are read from a drive's data page and joined by id with limits from
 * a thresholds page. Parsing walks 12-byte slots from byte 2 on and skips the empty ones; whether
 * an attribute is failing, and its name, then follow from its own fields. The pages are fixtures
 * or are built slot by slot.
 */
#include "DriveKit/smart/ata/ATAAttribute.h"

#include "Pages.h"

#include <gtest/gtest.h>

using namespace DriveKit;
using namespace SmartTestPages;

namespace {

// Builds a zeroed page and copies each content into its slot. A content longer than 12 bytes would
// run into the next slot, and size must cover the highest slot used: slot 29 starts at 2 + 12 * 29
// = 350 and ends at 362.
std::vector<std::uint8_t> pageWith(std::initializer_list<std::pair<std::size_t, std::vector<std::uint8_t>>> slots,
                                   std::size_t size = 512)
{
    std::vector<std::uint8_t> bytes(size, 0);
    for (const auto& [slot, content] : slots) {
        std::copy(content.begin(), content.end(), bytes.begin() + static_cast<std::ptrdiff_t>(2 + 12 * slot));
    }
    return bytes;
}

} // namespace

TEST(ATAAttribute, ParsesTheFixturePagesWithThresholds)
{
    const auto attributes = ATAAttribute::parse(page("ata/hdd-data.hex"), page("ata/hdd-thresholds.hex"));
    ASSERT_EQ(attributes.size(), 16u);
    EXPECT_EQ(attributes[0], (ATAAttribute{1, 0x002F, 200, 200, 51, 0}));
    EXPECT_EQ(attributes[3], (ATAAttribute{5, 0x0033, 190, 190, 140, 0x0001'0000'0042}));
    // The flags 0x0033 have bit 0 set, which marks a pre-failure attribute.
    EXPECT_TRUE(attributes[3].isPrefailure());
    // The raw value also has bit 32 set, which rawLow leaves out.
    EXPECT_EQ(attributes[3].rawLow(), 0x42u);
    EXPECT_EQ(attributes[3].name(), "Reallocated Sectors");
    EXPECT_EQ(attributes[15].id, 200); // the last used slot
    for (const auto& attribute : attributes) EXPECT_FALSE(attribute.isFailingNow()) << int(attribute.id);
}

TEST(ATAAttribute, PageLengthRules)
{
    const auto data = page("ata/ssd-data.hex");
    const auto thresholds = page("ata/ssd-thresholds.hex");
    // The table needs 2 + 12 * 30 = 362 bytes. One byte fewer gives no attributes at all, although
    // the earlier slots are complete.
    EXPECT_TRUE(ATAAttribute::parse(truncated(data, 361), thresholds).empty());
    // Without thresholds, or with a short thresholds page, every threshold is 0 and nothing is failing.
    for (const auto& given : {std::optional<std::vector<std::uint8_t>>{}, std::optional(truncated(thresholds, 300))}) {
        const auto attributes =
            given ? ATAAttribute::parse(data, std::span<const std::uint8_t>(*given)) : ATAAttribute::parse(data, std::nullopt);
        ASSERT_EQ(attributes.size(), 22u);
        for (const auto& attribute : attributes) {
            EXPECT_EQ(attribute.threshold, 0);
            EXPECT_FALSE(attribute.isFailingNow());
        }
    }
    // Exactly the 362 bytes of the table are enough on both pages.
    const auto attributes = ATAAttribute::parse(truncated(data, 362), truncated(thresholds, 362));
    ASSERT_EQ(attributes.size(), 22u);
    EXPECT_EQ(attributes[1].threshold, 10);
}

TEST(ATAAttribute, SlotsAndRawValues)
{
    // Slot 29 is read, a duplicate id gives two attributes, an empty slot is skipped,
    // and bytes from 362 on are never part of an attribute.
    auto data = pageWith({{0, {9, 0x32, 0, 100, 100, 0x01, 0, 0, 0, 0, 0x80, 0xEE}},
                          {1, {9, 0x32, 0, 99, 99, 0x02, 0, 0, 0, 0, 0, 0}},
                          {29, {194, 0x22, 0, 60, 50, 40, 0, 0, 0, 0, 0, 0}}},
                         400);
    std::fill(data.begin() + 362, data.end(), 0xFF);
    const auto attributes = ATAAttribute::parse(data, std::nullopt);
    ASSERT_EQ(attributes.size(), 3u);
    // The raw value is the six bytes from offset 5 of the slot, lowest first: 0x01 gives the 1,
    // and 0x80 in the sixth byte gives bit 47. The 0xEE that follows is not part of it.
    EXPECT_EQ(attributes[0].raw, (std::uint64_t{1} << 47) + 1);
    EXPECT_EQ(attributes[0].rawLow(), 1u);
    EXPECT_EQ(attributes[1].raw, 2u);
    EXPECT_EQ(attributes[2].id, 194);
    EXPECT_EQ(attributes[2].raw, 40u);

    // A later thresholds slot with the same id replaces an earlier one.
    const auto thresholds = pageWith({{0, {194, 10}}, {5, {194, 70}}});
    EXPECT_EQ(ATAAttribute::parse(data, thresholds)[2].threshold, 70);
}

TEST(ATAAttribute, FailingNowAndNames)
{
    struct Case {
        std::uint8_t value, threshold;
        bool failing;
    };
    // An attribute fails when its value is at or below its threshold, and 253 still works as one.
    // The rows with thresholds 0, 254 and 255 are not failing, although 100 is below 254 and 1 is
    // below 255.
    const Case cases[] = {{100, 100, true}, {99, 100, true}, {101, 100, false}, {100, 254, false},
                          {1, 0, false},    {1, 255, false}, {253, 253, true},  {1, 1, true}};
    for (const auto& c : cases) {
        EXPECT_EQ((ATAAttribute{5, 0, c.value, c.value, c.threshold, 0}.isFailingNow()), c.failing)
            << int(c.value) << " at " << int(c.threshold);
    }
    // An id without a name of its own is shown by its number.
    EXPECT_EQ(ATAAttribute{230}.name(), "Attribute 230");
    EXPECT_EQ(ATAAttribute{194}.name(), "Temperature");
    EXPECT_EQ(ATAAttribute{232}.name(), "Available Reserved Space");
    EXPECT_EQ(ATAAttribute{170}.name(), "Available Reserved Space");
    EXPECT_EQ(ATAAttribute{255}.name(), "Attribute 255");
}
