/*
 * Follows a complete NVMe reading through evaluate() and checks the report that comes out:
 * findings, score, verdict, identity and forecast. Most tests start from one healthy reading,
 * change a few fields and compare what follows, so a difference can be traced to the changed
 * fields. The findings come in a fixed order, the verdict is the worst among them, and the score
 * is worked out from the same reading by its own arithmetic. Messages are compared word for word,
 * so tests that expect sentences hold the English locale. Parsed fixture pages and extreme
 * counters cover real log layouts and overflow.
 */
#include "DriveKit/health/HealthRules.h"

#include "HealthFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace DriveKit;
using namespace HealthFixtures;
using Signal = Finding::Signal;
using TestSupport::ScopedLocale;

namespace {

constexpr std::int64_t decimalTerabyte = 1'000'000'000'000;

// A clean reading: no warning, full spare, 3 % used, a year of use.
NVMeHealth clean()
{
    NVMeHealth nvme;
    nvme.criticalWarning = 0;
    nvme.temperatureC = 35;
    nvme.availableSpare = 100;
    nvme.spareThreshold = 10;
    nvme.percentageUsed = 3;
    // One unit is 512,000 bytes, and 58,593,750 × 512,000 is exactly 30,000,000,000,000.
    nvme.dataUnitsWritten = 58'593'750; // 30 TB
    nvme.powerOnHours = 8760;
    nvme.model = "APPLE SSD AP1024Z";
    nvme.serial = "FX0123456789ABCD";
    nvme.firmware = "1161.100";
    return nvme;
}

// Has the same model name as the clean reading, so the two agree on identity. Its capacity is what
// a forecast rests on when no wear has been measured.
const Drive internal = drive("APPLE SSD AP1024Z", decimalTerabyte, true);

// These sentences are expected by more than one test, so they are kept in one place.
const char* const readOnly = "The drive switched to read-only mode.";
const char* const degraded = "The drive reports its reliability is degraded.";
const char* const powerLoss = "The drive's power-loss backup has failed: a power cut could lose data it hasn't saved yet.";
const char* const persistentMemory = "The drive's persistent memory region has become read-only or unreliable.";
const char* const hot = "The drive is reporting a temperature warning.";

} // namespace

TEST(NVMeJudgement, HealthyNewDrive)
{
    ScopedLocale english("en_US");
    const auto report = HealthRules::evaluate(clean(), internal);
    EXPECT_TRUE(report.findings.empty());
    EXPECT_EQ(report.verdict(), Verdict::healthy);
    // The score starts from the smaller of spare and remaining life. Here these are 100 and 97,
    // and nothing is taken off.
    EXPECT_EQ(report.score, 97);
    EXPECT_EQ(report.lifeRemainingPercent, 97);
    EXPECT_EQ(report.source, "NVMe SMART");
    EXPECT_EQ(report.model, "APPLE SSD AP1024Z");
    EXPECT_EQ(report.serial, "FX0123456789ABCD");
    EXPECT_EQ(report.firmware, "1161.100");
    EXPECT_EQ(report.isSSD, true);
    EXPECT_EQ(report.temperatureC, 35);
    // The suffix makes the literal unsigned like the counter, which avoids a comparison of mixed
    // signs.
    EXPECT_EQ(report.powerOnHours, 8760u);
    EXPECT_EQ(report.dataWrittenBytes, 30'000'000'000'000u);
    EXPECT_TRUE(report.attributes.empty());
    EXPECT_TRUE(report.selfTests.empty());
    EXPECT_EQ(report.details.size(), 12u);
    EXPECT_FALSE(report.isReadOnly);
    EXPECT_FALSE(report.ata);
    EXPECT_FALSE(report.sataLink);
    ASSERT_TRUE(report.forecast);
    // The forecast must be the one that bootstrap() gives for the same wear, bytes, hours and
    // capacity. This checks that the arguments are handed over in the right order and units.
    EXPECT_EQ(*report.forecast, LifeForecast::bootstrap(3, 30'000'000'000'000, 8760, decimalTerabyte));
    // 3 % in a year leaves 97 / 3, about 32.3 years. The low end is 32.3 × 0.8 / (1 + 0.5 / 3),
    // about 22.2, so even the cautious end is past 20.
    EXPECT_EQ(report.forecast->text(), "20+ years");
}

TEST(NVMeJudgement, FixturePages)
{
    ScopedLocale english("en_US");
    // Parsing can fail, so the result is asserted before it is used. The second page supplies the
    // identity.
    const auto healthy = NVMeHealth::parse(page("nvme/healthy-log.hex"), page("nvme/identify.hex"));
    ASSERT_TRUE(healthy);
    const auto good = HealthRules::evaluate(*healthy, internal);
    EXPECT_TRUE(good.findings.empty());
    EXPECT_EQ(good.verdict(), Verdict::healthy);
    EXPECT_EQ(good.score, 97);
    EXPECT_EQ(good.temperatureC, 35);
    // The ull suffix keeps the product in 64 bits, as about 1.2 trillion doesn't fit an int.
    EXPECT_EQ(good.dataWrittenBytes, 2'345'678ull * 512'000);
    EXPECT_EQ(good.model, "APPLE SSD AP1024Z");
    ASSERT_TRUE(good.forecast);
    EXPECT_NEAR(good.forecast->lowYears, 14.3709, 0.0001);
    EXPECT_NEAR(good.forecast->highYears, 30.5632, 0.0001);
    // 14.37 rounds to 14, and 30.56 is past 20, so the upper end stays open.
    EXPECT_EQ(good.forecast->text(), "14–20+ years");

    const auto worn = NVMeHealth::parse(page("nvme/worn-log.hex"), std::nullopt);
    ASSERT_TRUE(worn);
    const auto bad = HealthRules::evaluate(*worn, drive("Worn NVMe", 512'000'000'000, true));
    // The order goes by subject and not by severity: the failing reliability flag stands before
    // the failed spare. Callers that want the worst finding must ask verdict() and not take the
    // first entry.
    EXPECT_EQ(summary(bad.findings),
              (std::vector<Expected>{
                  {Verdict::failing, degraded, Signal::drive},
                  {Verdict::failed, "The drive reports spare capacity below its critical threshold (4%).", Signal::spare},
                  {Verdict::warning, "7 uncorrected data errors recorded.", Signal::errors},
                  {Verdict::warning,
                   "Past its rated write endurance (255% or more used). Many drives keep working, but plan a replacement.",
                   Signal::life},
              }));
    EXPECT_EQ(bad.verdict(), Verdict::failed);
    // The wear is past 100 %, so remaining life is 0 and the score has nothing to start from.
    EXPECT_EQ(bad.score, 0);
    EXPECT_EQ(bad.lifeRemainingPercent, 0);
    // The log holds no temperature, which is reported as absent and not as zero degrees.
    EXPECT_EQ(bad.temperatureC, std::nullopt);
    EXPECT_EQ(bad.model, "Worn NVMe"); // no identify data: the drive's own name
    EXPECT_EQ(bad.serial, "");
    EXPECT_EQ(bad.firmware, "");
    // No rated life is left, so bootstrap() declines.
    EXPECT_FALSE(bad.forecast);
    // The spare alarm and the reliability flag don't imply read-only. That takes a warning bit of
    // its own.
    EXPECT_FALSE(bad.isReadOnly);
}

TEST(NVMeJudgement, FindingsAndScoresOfSingleSignals)
{
    ScopedLocale english("en_US");
    // The first five values replace fields of the clean reading, and the last three are what must
    // come out. The byte-sized members match the ranges of the log, so wear can go up to 255.
    struct Case {
        const char* name;
        std::uint8_t criticalWarning = 0;
        std::uint8_t spare = 100;
        std::uint8_t threshold = 10;
        std::uint8_t used = 3;
        std::uint64_t mediaErrors = 0;
        // An empty list means that nothing is said to the user. The score may still be below 100,
        // as with 69 % used, which scores 31 without a finding.
        std::vector<Expected> findings;
        int score;
        Verdict verdict;
    };
    // The start is the smaller of spare and remaining life. Media errors take off 5 plus 5 for
    // each, at most 40: one gives 97 - 10 = 87, seven give 57, and 1,204 also give 57. Then caps
    // apply: 10 for read-only, degraded reliability or the spare alarm, 20 for spare at or below
    // its threshold, and 50 for the power-loss and persistent memory bits. Heat takes off 10 last,
    // so 45 with threshold 50 is capped at 20 and ends at 10 when hot. A cap doesn't raise a lower
    // score: spare 8 stays at 8.
    const Case cases[] = {
        {"spare under the headroom", 0, 95, 10, 3, 0, {}, 95, Verdict::healthy},
        {"spare over the headroom", 0, 98, 10, 3, 0, {}, 97, Verdict::healthy},
        {"reserved bits only", 0xC0, 100, 10, 3, 0, {}, 97, Verdict::healthy},
        {"69 % used", 0, 100, 10, 69, 0, {}, 31, Verdict::healthy},
        {"70 % used", 0, 100, 10, 70, 0, {{Verdict::watch, "70% of rated write endurance used.", Signal::life}}, 30,
         Verdict::watch},
        {"89 % used", 0, 100, 10, 89, 0, {{Verdict::watch, "89% of rated write endurance used.", Signal::life}}, 11,
         Verdict::watch},
        {"90 % used", 0, 100, 10, 90, 0, {{Verdict::warning, "90% of rated write endurance used.", Signal::life}}, 10,
         Verdict::warning},
        {"worn out",
         0,
         100,
         10,
         100,
         0,
         {{Verdict::warning,
           "At or past its rated write endurance (100% used). Many drives keep working, but plan a replacement.",
           Signal::life}},
         0,
         Verdict::warning},
        {"past endurance",
         0,
         100,
         10,
         150,
         0,
         {{Verdict::warning, "Past its rated write endurance (150% used). Many drives keep working, but plan a replacement.",
           Signal::life}},
         0,
         Verdict::warning},
        {"254 % used",
         0,
         100,
         10,
         254,
         0,
         {{Verdict::warning, "Past its rated write endurance (254% used). Many drives keep working, but plan a replacement.",
           Signal::life}},
         0,
         Verdict::warning},
        {"one media error", 0, 100, 10, 3, 1, {{Verdict::warning, "1 uncorrected data error recorded.", Signal::errors}}, 87,
         Verdict::warning},
        {"three media errors", 0, 100, 10, 3, 3, {{Verdict::warning, "3 uncorrected data errors recorded.", Signal::errors}},
         77, Verdict::warning},
        {"seven media errors", 0, 100, 10, 3, 7, {{Verdict::warning, "7 uncorrected data errors recorded.", Signal::errors}},
         57, Verdict::warning},
        {"many media errors", 0, 100, 10, 3, 1204,
         {{Verdict::warning, "1,204 uncorrected data errors recorded.", Signal::errors}}, 57, Verdict::warning},
        {"read-only", 0x08, 100, 10, 3, 0, {{Verdict::failed, readOnly, Signal::drive}}, 10, Verdict::failed},
        {"reliability degraded", 0x04, 100, 10, 3, 0, {{Verdict::failing, degraded, Signal::drive}}, 10, Verdict::failing},
        {"spare alarm",
         0x01,
         50,
         10,
         3,
         0,
         {{Verdict::failed, "The drive reports spare capacity below its critical threshold (50%).", Signal::spare}},
         10,
         Verdict::failed},
        {"hot", 0x02, 100, 10, 3, 0, {{Verdict::watch, hot, Signal::temp}}, 87, Verdict::watch},
        {"power-loss backup", 0x10, 100, 10, 3, 0, {{Verdict::warning, powerLoss, Signal::drive}}, 50, Verdict::warning},
        {"persistent memory", 0x20, 100, 10, 3, 0, {{Verdict::warning, persistentMemory, Signal::drive}}, 50,
         Verdict::warning},
        {"spare below threshold",
         0,
         45,
         50,
         3,
         0,
         {{Verdict::failed, "Spare capacity is at or below the critical threshold (45%).", Signal::spare}},
         20,
         Verdict::failed},
        {"spare below threshold and hot",
         0x02,
         45,
         50,
         3,
         0,
         {{Verdict::failed, "Spare capacity is at or below the critical threshold (45%).", Signal::spare},
          {Verdict::watch, hot, Signal::temp}},
         10,
         Verdict::failed},
        {"spare already under 20",
         0,
         8,
         10,
         3,
         0,
         {{Verdict::failed, "Spare capacity is at or below the critical threshold (8%).", Signal::spare}},
         8,
         Verdict::failed},
        {"spare already under 20 and hot",
         0x02,
         8,
         10,
         3,
         0,
         {{Verdict::failed, "Spare capacity is at or below the critical threshold (8%).", Signal::spare},
          {Verdict::watch, hot, Signal::temp}},
         0,
         Verdict::failed},
        {"spare close to threshold",
         0,
         14,
         10,
         3,
         0,
         {{Verdict::failing, "Spare capacity is close to the critical threshold (14%).", Signal::spare}},
         14,
         Verdict::failing},
        {"spare shrinking", 0, 60, 10, 3, 0,
         {{Verdict::watch, "Spare capacity has started to shrink (60%).", Signal::spare}}, 60, Verdict::watch},
        {"threshold not usable", 0, 95, 90, 3, 0, {}, 95, Verdict::healthy},
    };
    for (const auto& c : cases) {
        // Each row starts from a fresh clean reading, so nothing carries over from the row before.
        auto reading = clean();
        reading.criticalWarning = c.criticalWarning;
        reading.availableSpare = c.spare;
        reading.spareThreshold = c.threshold;
        reading.percentageUsed = c.used;
        reading.mediaErrors = c.mediaErrors;
        const auto report = HealthRules::evaluate(reading, internal);
        EXPECT_EQ(summary(report.findings), c.findings) << c.name;
        EXPECT_EQ(report.score, c.score) << c.name;
        // The score can also be asked for without a report, and both ways must agree.
        EXPECT_EQ(HealthRules::score(reading), c.score) << c.name;
        EXPECT_EQ(report.verdict(), c.verdict) << c.name;
        // Bit 3 alone decides this, whatever else the drive reports.
        EXPECT_EQ(report.isReadOnly, (c.criticalWarning & 0x08) != 0) << c.name;
        // Wear can exceed 100 %, so the remaining life is held at 0 and doesn't go negative.
        EXPECT_EQ(report.lifeRemainingPercent, c.used > 100 ? 0 : 100 - c.used) << c.name;
        // Wear is the deciding factor in these rows, as hours and written data stay as in the
        // clean reading. Even a failed drive gets a forecast while at least 1 % of its rated life
        // is left.
        EXPECT_EQ(report.forecast.has_value(), c.used <= 99) << c.name;
    }
}

TEST(NVMeJudgement, EveryWarningAtOnceInItsOrder)
{
    ScopedLocale english("en_US");
    auto reading = clean();
    // All eight bits are set. The two highest have no meaning to the rules and must add no
    // finding.
    reading.criticalWarning = 0xFF;
    reading.mediaErrors = 2;
    reading.percentageUsed = 95;
    const auto report = HealthRules::evaluate(reading, internal);
    // The drive's own flags come first, read-only ahead of reliability although its bit is the
    // higher one. Spare, temperature, errors and wear follow. The spare sentence quotes 100 %
    // because the alarm bit is believed over the number.
    EXPECT_EQ(summary(report.findings),
              (std::vector<Expected>{
                  {Verdict::failed, readOnly, Signal::drive},
                  {Verdict::failing, degraded, Signal::drive},
                  {Verdict::warning, powerLoss, Signal::drive},
                  {Verdict::warning, persistentMemory, Signal::drive},
                  {Verdict::failed, "The drive reports spare capacity below its critical threshold (100%).", Signal::spare},
                  {Verdict::watch, hot, Signal::temp},
                  {Verdict::warning, "2 uncorrected data errors recorded.", Signal::errors},
                  {Verdict::warning, "95% of rated write endurance used.", Signal::life},
              }));
    EXPECT_EQ(report.verdict(), Verdict::failed);
    EXPECT_EQ(report.score, 0); // 5 − 15 → 0, capped, then the temperature takes what is left
    EXPECT_TRUE(report.isReadOnly);
}

TEST(NVMeJudgement, IdentityAndForecastFields)
{
    auto reading = clean();
    reading.model = "";
    reading.serial = "";
    reading.firmware = "";
    // An empty model is replaced by the name of the drive.
    const auto unnamed = HealthRules::evaluate(reading, drive("Drive's own name", decimalTerabyte));
    EXPECT_EQ(unnamed.model, "Drive's own name");
    // There is nothing to replace an empty serial with, so it stays an empty string. That is
    // different from an absent one, so the expected value is wrapped in an optional.
    EXPECT_EQ(unnamed.serial, std::optional<std::string>(""));
    EXPECT_EQ(unnamed.firmware, std::optional<std::string>(""));

    reading = clean();
    reading.dataUnitsWritten = 0;
    const auto unwritten = HealthRules::evaluate(reading, internal);
    // Zero is reported as a real count, while the forecast is dropped because there is no rate of
    // writing.
    EXPECT_EQ(unwritten.dataWrittenBytes, 0u);
    EXPECT_FALSE(unwritten.forecast);

    reading = clean();
    // One hour under the minimum that a forecast needs, with all other facts present.
    reading.powerOnHours = 719;
    EXPECT_FALSE(HealthRules::evaluate(reading, internal).forecast);

    // No wear measured yet: the forecast rests on the drive's capacity.
    reading = clean();
    reading.percentageUsed = 0;
    const auto fresh = HealthRules::evaluate(reading, internal);
    ASSERT_TRUE(fresh.forecast);
    EXPECT_TRUE(fresh.forecast->usesPrior);
}

TEST(NVMeJudgement, DriveReportingNothing)
{
    ScopedLocale english("en_US");
    // An all-zero log: no spare left is a spare of 0 %, judged as the drive states it.
    const auto report = HealthRules::evaluate(NVMeHealth{}, drive("", 0));
    EXPECT_EQ(summary(report.findings),
              (std::vector<Expected>{{Verdict::failed, "The drive has no spare capacity left.", Signal::spare}}));
    EXPECT_EQ(report.verdict(), Verdict::failed);
    EXPECT_EQ(report.score, 0);
    // Life and spare are separate facts: 0 % used leaves 100 % life although no spare remains. The
    // score follows the smaller of the two, which is 0.
    EXPECT_EQ(report.lifeRemainingPercent, 100);
    // The default reading has no temperature, so none is reported and no heat is judged.
    EXPECT_EQ(report.temperatureC, std::nullopt);
    EXPECT_EQ(report.dataWrittenBytes, 0u);
    EXPECT_FALSE(report.forecast);
}

TEST(NVMeJudgement, AbsurdCountersNeverWrap)
{
    ScopedLocale english("en_US");
    // The largest count is where a multiplication by the unit size or a conversion to a signed
    // type would go wrong.
    constexpr auto most = std::numeric_limits<std::uint64_t>::max();
    auto reading = clean();
    reading.dataUnitsWritten = most;
    reading.powerOnHours = most;
    reading.mediaErrors = most;
    reading.temperatureC = -273;
    const auto report = HealthRules::evaluate(reading, drive("x", std::numeric_limits<std::int64_t>::max()));
    // The byte count is held at its largest value instead of wrapping to a small one.
    EXPECT_EQ(report.dataWrittenBytes, most);
    EXPECT_EQ(report.powerOnHours, most);
    EXPECT_EQ(report.temperatureC, -273);
    // The count in the sentence stops at the largest signed 64-bit number, about half the real
    // count. A plain conversion would have turned it into -1.
    EXPECT_EQ(summary(report.findings),
              (std::vector<Expected>{
                  {Verdict::warning, "9,223,372,036,854,775,807 uncorrected data errors recorded.", Signal::errors}}));
    // The deduction for errors stops at 40, so even this count leaves 97 - 40 = 57.
    EXPECT_EQ(report.score, 57);
    ASSERT_TRUE(report.forecast);
    // The held byte count, the hours and the capacity are all at their limits, and the years must
    // still be usable numbers.
    EXPECT_TRUE(std::isfinite(report.forecast->lowYears));
    EXPECT_FALSE(report.forecast->text().empty());

    // A counter just past the product limit: 2^64 ÷ 512,000 units.
    reading = clean();
    // The integer division rounds down, so one unit more is the first count whose product no
    // longer fits 64 bits.
    reading.dataUnitsWritten = most / NVMeHealth::dataUnitBytes + 1;
    EXPECT_EQ(HealthRules::evaluate(reading, internal).dataWrittenBytes, most);
    // The last count that fits must be multiplied exactly. The two cases together show that
    // holding begins at the right unit and not earlier.
    reading.dataUnitsWritten = most / NVMeHealth::dataUnitBytes;
    EXPECT_EQ(HealthRules::evaluate(reading, internal).dataWrittenBytes,
              most / NVMeHealth::dataUnitBytes * NVMeHealth::dataUnitBytes);

    // Hot and cold temperatures are reported as read; only the drive's own warning bit judges them.
    for (const int celsius : {-40, 0, 120, 32767}) {
        reading = clean();
        reading.temperatureC = celsius;
        const auto judged = HealthRules::evaluate(reading, internal);
        EXPECT_EQ(judged.temperatureC, celsius);
        EXPECT_TRUE(judged.findings.empty()) << celsius;
        // The score ignores the temperature as well: 32,767 degrees without the warning bit still
        // leaves the full 97.
        EXPECT_EQ(judged.score, 97);
    }
}

TEST(NVMeJudgement, WearSentence)
{
    ScopedLocale english("en_US");
    // Below 100 % the sentence is a plain statement of wear, with no advice attached.
    EXPECT_EQ(HealthRules::percentageUsedMessage(92), "92% of rated write endurance used.");
    // Exactly 100 % has a wording of its own, because the rounded number can't tell whether the
    // rating has been reached or passed.
    EXPECT_EQ(HealthRules::percentageUsedMessage(100),
              "At or past its rated write endurance (100% used). Many drives keep working, but plan a replacement.");
    EXPECT_EQ(HealthRules::percentageUsedMessage(101),
              "Past its rated write endurance (101% used). Many drives keep working, but plan a replacement.");
    // 255 is the largest value of a byte, so a drive that reports it may have used more, and the
    // sentence says so. Larger arguments get the same words, while 254 is still quoted as an exact
    // number.
    for (const std::int64_t capped : {std::int64_t{255}, std::int64_t{1000}, std::numeric_limits<std::int64_t>::max()}) {
        EXPECT_EQ(HealthRules::percentageUsedMessage(capped),
                  "Past its rated write endurance (255% or more used). Many drives keep working, but plan a replacement.");
    }
}
