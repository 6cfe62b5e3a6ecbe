/*
 * Checks ATAReadings, which turns a drive's raw SMART attributes into life, spare, counters,
 * temperature, bytes written and verdicts. The constructor takes the attributes with the model,
 * firmware, drive kind and capacity. The model and the ids present pick a family, which decides
 * what some ids mean, and the readings are then taken under those rules. Fixture pages cover whole
 * drives; the tables after them pass a few hand-made attributes each, so that one rule at a time
 * decides the result. A reading that cannot be had is empty, which is not the same as 0.
 */
#include "DriveKit/smart/ata/ATAReadings.h"

#include "Pages.h"

#include <gtest/gtest.h>

#include <limits>

using namespace DriveKit;
using namespace SmartTestPages;
using Kind = ATAFamily::Kind;

namespace {

// The value is passed on twice, so the field after it never differs in these tests. With the
// default threshold of 0 an attribute does not count as failing.
ATAAttribute attribute(std::uint8_t id, std::uint8_t value, std::uint64_t raw = 0, std::uint8_t threshold = 0)
{
    return ATAAttribute{id, 0x0032, value, value, threshold, raw};
}

// This name selects none of the vendor rules tested below, so a family can come only from the
// attribute ids, and the unit of written data has to be guessed.
constexpr const char* genericModel = "Vendor X SSD";
constexpr std::int64_t terabyte = 1'000'204'886'016;

} // namespace

TEST(ATAReadings, FromTheFixturePages)
{
    const auto ssd = ATAReadings(ATAAttribute::parse(page("ata/ssd-data.hex"), page("ata/ssd-thresholds.hex")),
                                 "CT1000MX500SSD1", "M3CR043", true, terabyte);
    EXPECT_EQ(ssd.family.kind, Kind::crucial);
    EXPECT_EQ(ssd.life, 97);
    EXPECT_EQ(ssd.lifeAttributes, (std::vector<std::uint8_t>{202}));
    EXPECT_EQ(ssd.spare, std::nullopt); // 170 is not reported
    EXPECT_EQ(ssd.reallocated, 0u);
    EXPECT_EQ(ssd.pending, 1u);
    EXPECT_EQ(ssd.pendingVerdict(), Verdict::healthy); // one pending sector is noise on an MX500
    const ATAReadings twoPending({attribute(197, 100, 2)}, "CT1000MX500SSD1", "M3CR043", true, terabyte);
    EXPECT_EQ(twoPending.pendingVerdict(), Verdict::warning); // two are not
    EXPECT_EQ(ssd.temperatureC, 33);
    EXPECT_EQ(ssd.temperatureAttribute, 194);
    EXPECT_EQ(ssd.powerOnHours, 12345u);
    // Attribute 246 counts 512-byte sectors on this family, so the raw count is multiplied by 512.
    EXPECT_EQ(ssd.writtenBytes, 27'000'000'000ull * 512);
    EXPECT_EQ(ssd.spinRetries, std::nullopt);
    EXPECT_EQ(ssd.dataErrors(), 0u);
    EXPECT_FALSE(ssd.anyFailingNow);

    const auto hdd = ATAReadings(ATAAttribute::parse(page("ata/hdd-data.hex"), page("ata/hdd-thresholds.hex")),
                                 "WDC WD40EFRX-68N32N0", "82.00A82", false, 4'000'787'030'016);
    EXPECT_EQ(hdd.family.kind, Kind::hardDrive);
    EXPECT_EQ(hdd.life, std::nullopt);
    EXPECT_EQ(hdd.reallocated, 0x42u); // vendor bits above the low 16 are not part of the count
    EXPECT_EQ(hdd.pending, 3u);
    EXPECT_EQ(hdd.pendingVerdict(), Verdict::warning);
    EXPECT_EQ(hdd.offlineUncorrectable, 1u);
    // Only the one uncorrectable sector counts as a data error here. The 66 reallocated and 3
    // pending sectors are left out of the sum.
    EXPECT_EQ(hdd.dataErrors(), 1u);
    EXPECT_EQ(hdd.spinRetries, 2u);
    EXPECT_EQ(hdd.crcErrors, 2u);
    EXPECT_EQ(hdd.powerOnHours, 0x7530u); // low 24 bits
    EXPECT_EQ(hdd.temperatureC, 32);
    EXPECT_EQ(hdd.writtenBytes, std::nullopt);
}

TEST(ATAReadings, Life)
{
    struct Case {
        const char* name;
        std::vector<ATAAttribute> attributes;
        std::optional<int> life;
        std::vector<std::uint8_t> from;
    };
    // Life is the lower of two figures: the normalized value of the first life id found, and 100
    // minus the average erase count (167) as a percentage of the rated maximum (168). 300 of 3000
    // is 10 % worn, so 90 is left. 1 of 3000 leaves 99.97, which becomes 99, and 5000 of 3000
    // stops at 0. The last field lists each id that was used, even when the other figure was
    // lower.
    const Case cases[] = {
        {"231 over 100 leaves life absent and stops the search", {attribute(231, 120), attribute(233, 90)}, std::nullopt, {231}},
        {"the first life id present", {attribute(233, 88), attribute(202, 70)}, 88, {233}},
        {"erase counts alone", {attribute(167, 100, 300), attribute(168, 100, 3000)}, 90, {167, 168}},
        {"erase counts below the normalized life", {attribute(231, 95), attribute(167, 100, 300), attribute(168, 100, 3000)}, 90, {231, 167, 168}},
        {"normalized life below the erase counts", {attribute(231, 50), attribute(167, 100, 300), attribute(168, 100, 3000)}, 50, {231, 167, 168}},
        {"a rated maximum of 99 is unusable", {attribute(167, 100, 10), attribute(168, 100, 99)}, std::nullopt, {}},
        {"worn past the rated maximum", {attribute(167, 100, 5000), attribute(168, 100, 3000)}, 0, {167, 168}},
        {"rounded down, not up", {attribute(167, 100, 1), attribute(168, 100, 3000)}, 99, {167, 168}},
        {"exact tenths stay exact", {attribute(167, 100, 700), attribute(168, 100, 1000)}, 30, {167, 168}},
        {"the high bits of the raw values are not counts", {attribute(167, 100, 0xFFFF'0000'012C), attribute(168, 100, 0xFFFF'0000'0BB8)}, 90, {167, 168}},
        {"nothing reported", {}, std::nullopt, {}},
    };
    for (const auto& c : cases) {
        // 167 with 168 is also the Silicon Motion signature, which reads erase counts the same way.
        const ATAReadings readings(c.attributes, genericModel, std::nullopt, true, terabyte);
        // The erase count cases rest on this: the family must allow 167 and 168 to be read as
        // erase counts. It holds for the list without attributes too.
        EXPECT_TRUE(readings.family.eraseCounts) << c.name;
        EXPECT_EQ(readings.life, c.life) << c.name;
        EXPECT_EQ(readings.lifeAttributes, c.from) << c.name;
    }
}

TEST(ATAReadings, Spare)
{
    struct Case {
        std::uint8_t value, threshold;
        std::optional<int> spare, spareThreshold;
        Verdict verdict;
    };
    // A spare above 100 is capped at 100, and thresholds of 0 and 254 are treated as not given.
    // The verdict depends on the distance to the threshold as well as on the value: 60 is a watch
    // with a threshold of 10 but a warning with 45. Reaching a threshold of 10 is failed, yet 89
    // under a threshold of 90 is only a watch, so a very high threshold does not condemn a nearly
    // full spare.
    const Case cases[] = {
        {100, 10, 100, 10, Verdict::healthy}, {25, 10, 25, 10, Verdict::warning}, {60, 10, 60, 10, Verdict::watch},
        {60, 45, 60, 45, Verdict::warning},   {14, 10, 14, 10, Verdict::failing}, {10, 10, 10, 10, Verdict::failed},
        {89, 90, 89, 90, Verdict::watch},     {0, 0, 0, std::nullopt, Verdict::failed},
        {200, 0, 100, std::nullopt, Verdict::healthy}, {95, 254, 95, std::nullopt, Verdict::healthy},
    };
    for (const auto& c : cases) {
        const ATAReadings readings({attribute(232, c.value, 0, c.threshold)}, genericModel, std::nullopt, true, terabyte);
        EXPECT_EQ(readings.spare, c.spare) << int(c.value) << "/" << int(c.threshold);
        EXPECT_EQ(readings.spareThreshold, c.spareThreshold) << int(c.value) << "/" << int(c.threshold);
        EXPECT_EQ(readings.spareAttribute, 232);
        EXPECT_EQ(readings.spareVerdict(), c.verdict) << int(c.value) << "/" << int(c.threshold);
    }
    // 232 is preferred over 170; with no spare attribute the verdict is healthy.
    const ATAReadings both({attribute(170, 40), attribute(232, 90)}, genericModel, std::nullopt, true, terabyte);
    EXPECT_EQ(both.spareAttribute, 232);
    const ATAReadings none({attribute(9, 100, 5)}, genericModel, std::nullopt, true, terabyte);
    EXPECT_EQ(none.spare, std::nullopt);
    EXPECT_EQ(none.spareVerdict(), Verdict::healthy);
}

TEST(ATAReadings, Counters)
{
    // The largest raw value an attribute can hold, six bytes of FFh. It shows how many low bits
    // each counter keeps.
    constexpr std::uint64_t all48 = 0xFFFF'FFFF'FFFF;
    struct Case {
        std::uint8_t id;
        std::uint64_t raw;
        std::optional<bool> isSSD;
        // A pointer to member lets each row name the reading it checks, so one loop serves
        // counters of different widths.
        std::optional<std::uint64_t> ATAReadings::*field;
        std::optional<std::uint64_t> expected;
    };
    const Case cases[] = {
        {5, 0x0001'0000'0005, true, &ATAReadings::reallocated, 5},        // low 16 bits
        {5, all48, true, &ATAReadings::reallocated, 0xFFFF},
        {197, all48, true, &ATAReadings::pending, 0xFFFF'FFFF},           // low 32 bits
        {198, 0x0002'0000'0007, true, &ATAReadings::offlineUncorrectable, 7},
        {187, 12, true, &ATAReadings::reportedUncorrectable, 12},
        {188, 0x0003'0002'0001, true, &ATAReadings::commandTimeouts, 1},   // three packed counters: the first
        {10, 4, false, &ATAReadings::spinRetries, 4},
        {10, 4, std::nullopt, &ATAReadings::spinRetries, 4},
        {10, 4, true, &ATAReadings::spinRetries, std::nullopt},            // never for a known SSD
        {199, all48, true, &ATAReadings::crcErrors, 0xFFFF'FFFF},
        {9, all48, true, &ATAReadings::powerOnHours, 0xFF'FFFF},           // low 24 bits
        {9, 43800, true, &ATAReadings::powerOnHours, 43800},
    };
    for (const auto& c : cases) {
        const ATAReadings readings({attribute(c.id, 100, c.raw)}, genericModel, std::nullopt, c.isSSD, terabyte);
        // The rows for id 10 differ only in drive kind: spin retries are dropped for a known SSD
        // but kept when the kind is unknown.
        EXPECT_EQ(readings.*(c.field), c.expected) << int(c.id) << " raw " << std::hex << c.raw;
    }

    // The first of two entries with one id counts.
    const ATAReadings twice({attribute(9, 100, 100), attribute(9, 100, 200)}, genericModel, std::nullopt, true, terabyte);
    EXPECT_EQ(twice.powerOnHours, 100u);

    // Absurd counters add up without wrapping.
    const ATAReadings errors({attribute(187, 100, all48), attribute(198, 100, all48)}, genericModel, std::nullopt, true, terabyte);
    // Each counter is cut to 32 bits first, and the sum is 64 bits wide, so it reaches 8589934590.
    EXPECT_EQ(errors.dataErrors(), 2ull * 0xFFFF'FFFF);
    const ATAReadings oneSided({attribute(198, 100, 3)}, genericModel, std::nullopt, true, terabyte);
    // One of the two counters is enough for a sum. Without both, the result is empty rather than
    // 0, so "not reported" cannot pass for "no errors".
    EXPECT_EQ(oneSided.dataErrors(), 3u);
    EXPECT_EQ(ATAReadings({}, genericModel, std::nullopt, true, terabyte).dataErrors(), std::nullopt);
}

TEST(ATAReadings, IgnoredAttributesAndFailingNow)
{
    // On a Phison drive 197 means something else: no pending count, yet its
    // failing threshold still counts for anyFailingNow.
    const ATAReadings phison({attribute(197, 5, 40, 10), attribute(9, 100, 10)}, "PHISON SATA SSD", std::nullopt, true, terabyte);
    EXPECT_EQ(phison.family.kind, Kind::phison);
    EXPECT_EQ(phison.pending, std::nullopt);
    EXPECT_EQ(phison.pendingVerdict(), Verdict::healthy);
    EXPECT_TRUE(phison.anyFailingNow);

    // A threshold of 254 is not a real limit: 100 lies below it without failing. The next line
    // shows that reaching a real threshold is enough, 36 against 36.
    EXPECT_FALSE(ATAReadings({attribute(5, 100, 0, 254)}, genericModel, std::nullopt, true, terabyte).anyFailingNow);
    EXPECT_TRUE(ATAReadings({attribute(5, 36, 0, 36)}, genericModel, std::nullopt, true, terabyte).anyFailingNow);

    // Only the JMicron family's ignored ids vanish: 231 and 187 are dropped.
    const ATAReadings jmicron({attribute(231, 50), attribute(187, 100, 9), attribute(5, 100, 1)}, "KINGSTON SV200S3128G",
                              std::nullopt, true, terabyte);
    // Life would be 50 if 231 were read. Attribute 5 is not on the ignored list, so its count
    // still comes through.
    EXPECT_EQ(jmicron.life, std::nullopt);
    EXPECT_EQ(jmicron.reportedUncorrectable, std::nullopt);
    EXPECT_EQ(jmicron.reallocated, 1u);
}

TEST(ATAReadings, Temperature)
{
    struct Case {
        std::vector<ATAAttribute> attributes;
        std::optional<int> temperature;
        std::optional<std::uint8_t> from;
    };
    // 194 wins over 190 wherever it stands in the list. In the first row the low byte 25h is 37
    // degrees, while 14h and 28h above it are 20 and 40. Once 194 is present its answer is final,
    // even when its low byte is 0. The byte is unsigned, so FFh reads as 255 and not as -1.
    const Case cases[] = {
        {{attribute(194, 60, 0x0028'0014'0025)}, 37, 194},               // lowest byte; min/max above it
        {{attribute(190, 60, 41)}, 41, 190},
        {{attribute(190, 60, 41), attribute(194, 60, 38)}, 38, 194},
        {{attribute(194, 60, 0x0100), attribute(190, 60, 40)}, std::nullopt, std::nullopt}, // zero byte: no fallback
        {{attribute(194, 60, 0xFF)}, 255, 194},
        {{}, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        const ATAReadings readings(c.attributes, genericModel, std::nullopt, true, terabyte);
        EXPECT_EQ(readings.temperatureC, c.temperature);
        EXPECT_EQ(readings.temperatureAttribute, c.from);
    }
}

TEST(ATAReadings, WrittenBytes)
{
    constexpr std::uint64_t mib32 = 33554432, gib = 1073741824;
    // Guessing the unit compares flash writes with host writes: capacity times average erase
    // count, divided by raw count times unit. A unit fits when this write amplification is
    // plausible. countFor solves the same formula for the raw count, with 2.5 as the ratio.
    const std::uint64_t capacity = 500'107'862'016;
    const std::uint64_t average = 150;
    // A raw count for which `unit` gives a write amplification of exactly 2.5.
    const auto countFor = [&](std::uint64_t unit) { return capacity * average * 2 / (5 * unit); };
    struct Case {
        const char* name;
        const char* model;
        std::vector<ATAAttribute> attributes;
        std::optional<std::uint64_t> written;
    };
    // Where the family fixes the id and unit, nothing is guessed: 246 gives 1000 * 512 bytes and
    // the 241 beside it is ignored. The guessing rows give 167 without 168, since the pair would
    // select a family with its own unit. With an average of 1 and a count of 1 the ratio is about
    // 466 for GiB and higher for smaller units, so the fallback of 512 applies. In the last row
    // 2^48 - 1 GiB exceeds 64 bits.
    const Case cases[] = {
        {"crucial counts 246 in sectors", "CT500MX500SSD1", {attribute(246, 100, 1000), attribute(241, 100, 7)}, 512'000},
        {"silicon motion counts 241 in 32 MiB", "ADATA SU800", {attribute(241, 100, 10)}, 10 * mib32},
        {"marvell counts 241 in GiB", "WDS500G2B0A", {attribute(241, 100, 3)}, 3 * gib},
        {"a zero counter is absent", "ADATA SU800", {attribute(241, 100, 0)}, std::nullopt},
        {"bits above 48 do not count", "ADATA SU800", {attribute(241, 100, 0xFFFF'0000'0000'0000)}, std::nullopt},
        {"no counter", genericModel, {attribute(9, 100, 1)}, std::nullopt},
        {"guessed 32 MiB", genericModel, {attribute(167, 100, average), attribute(241, 100, countFor(mib32))}, countFor(mib32) * mib32},
        {"guessed 512", genericModel, {attribute(167, 100, average), attribute(241, 100, countFor(512))}, countFor(512) * 512},
        {"guessed GiB", genericModel, {attribute(167, 100, average), attribute(241, 100, countFor(gib))}, countFor(gib) * gib},
        {"no wear attribute: 512", genericModel, {attribute(241, 100, countFor(gib))}, countFor(gib) * 512},
        {"zero average: 512", genericModel, {attribute(167, 100, 0), attribute(241, 100, 77)}, 77 * 512},
        {"no unit in the window: 512", genericModel, {attribute(167, 100, 1), attribute(241, 100, 1)}, 512},
        {"173 in its upper 16 bits", genericModel, {attribute(173, 100, average << 16), attribute(241, 100, countFor(mib32))}, countFor(mib32) * mib32},
        {"saturates instead of wrapping", "WDS500G2B0A", {attribute(241, 100, 0xFFFF'FFFF'FFFF)}, std::numeric_limits<std::uint64_t>::max()},
    };
    for (const auto& c : cases) {
        const ATAReadings readings(c.attributes, c.model, std::nullopt, true, static_cast<std::int64_t>(capacity));
        EXPECT_EQ(readings.writtenBytes, c.written) << c.name;
    }
    // The window's ends belong to it: a ratio of exactly 25 (32 MiB) or 0.9 (GiB)
    // still picks that unit; one just outside falls back to sectors.
    struct Edge {
        const char* name;
        std::int64_t capacity;
        std::uint64_t count;
        std::uint64_t written;
    };
    // With an average of 1 the ratio is capacity / (count * unit): 838860800 / 33554432 is 25, and
    // 9663676416 / (10 * 1073741824) is 0.9. One byte of capacity more or less crosses the edge,
    // so the comparison has to be exact.
    const Edge edges[] = {
        {"exactly 25 with 32 MiB", 838'860'800, 1, mib32},
        {"just over 25", 838'860'801, 1, 512},
        {"exactly 0.9 with GiB", 9'663'676'416, 10, 10 * gib},
        {"just under 0.9", 9'663'676'415, 10, 10 * 512},
    };
    for (const auto& e : edges) {
        const ATAReadings readings({attribute(167, 100, 1), attribute(241, 100, e.count)}, genericModel, std::nullopt,
                                   true, e.capacity);
        EXPECT_EQ(readings.writtenBytes, e.written) << e.name;
    }
    // Without a capacity the unit cannot be guessed.
    const ATAReadings noCapacity({attribute(167, 100, average), attribute(241, 100, countFor(mib32))}, genericModel,
                                 std::nullopt, true, 0);
    // The same attributes gave 32 MiB units above. With a capacity of 0 there is no ratio to
    // compare, so the count is taken as sectors.
    EXPECT_EQ(noCapacity.writtenBytes, countFor(mib32) * 512);
}
