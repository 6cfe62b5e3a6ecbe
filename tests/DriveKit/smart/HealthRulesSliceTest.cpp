/*
 * Checks the verdicts HealthRules gives for NVMe spare, pending counts and the critical-warning
 * byte, mostly at the values where a verdict changes. The first test walks a table of spare
 * readings and then the range in which a reported threshold is used at all. The second covers
 * pending counts, the warning byte as a whole and bit by bit, and the raw values of Verdict.
 */
#include "DriveKit/health/HealthRules.h"

#include <gtest/gtest.h>

using namespace DriveKit;

// The rules the SMART readings lean on: spare, pending and the critical-warning byte.
TEST(HealthRulesForReadings, SpareAtItsBoundaries)
{
    // One row of the spare table; an empty threshold means the drive gave none, and alarm stands
    // for the drive's own spare warning.
    struct Case {
        std::int64_t spare;
        std::optional<std::int64_t> threshold;
        bool alarm;
        Verdict verdict;
    };
    // With threshold 10, a spare of 5 is below it and failed, 14 and 15 lie within 5 points above
    // it and are failing, and 16 is a warning. Threshold 90 is out of the usable range, so 95 is
    // judged without one and stays healthy, while 89 still counts and makes 92 failing. The alarm
    // outweighs even a spare of 100.
    const Case cases[] = {
        {5, 10, false, Verdict::failed},   {14, 10, false, Verdict::failing}, {15, 10, false, Verdict::failing},
        {16, 10, false, Verdict::warning}, {31, 10, false, Verdict::warning}, {60, 10, false, Verdict::watch},
        {55, 40, false, Verdict::warning}, {61, 40, false, Verdict::watch},   {95, 90, false, Verdict::healthy},
        {92, 89, false, Verdict::failing}, {95, 10, false, Verdict::healthy}, {100, std::nullopt, true, Verdict::failed},
        {0, std::nullopt, false, Verdict::failed}, {9, std::nullopt, false, Verdict::failing},
        {90, std::nullopt, false, Verdict::healthy}, {49, std::nullopt, false, Verdict::warning},
        {50, std::nullopt, false, Verdict::watch}, {-3, 0, false, Verdict::failed},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(HealthRules::spare(c.spare, c.threshold, c.alarm), c.verdict)
            << c.spare << " / " << c.threshold.value_or(-1) << (c.alarm ? " alarm" : "");
    }
    // Thresholds from 1 to 89 are kept; 0 and 90 are dropped as if none had been reported.
    EXPECT_EQ(HealthRules::usableSpareThreshold(1), 1);
    EXPECT_EQ(HealthRules::usableSpareThreshold(89), 89);
    EXPECT_EQ(HealthRules::usableSpareThreshold(0), std::nullopt);
    EXPECT_EQ(HealthRules::usableSpareThreshold(90), std::nullopt);
    EXPECT_EQ(HealthRules::usableSpareThreshold(std::nullopt), std::nullopt);
}

TEST(HealthRulesForReadings, PendingAndCriticalWarning)
{
    // The count must exceed the second argument to be a warning, so 3 against 3 is still healthy.
    EXPECT_EQ(HealthRules::pending(3, 3), Verdict::healthy);
    EXPECT_EQ(HealthRules::pending(4, 3), Verdict::warning);
    EXPECT_EQ(HealthRules::pending(0, 0), Verdict::healthy);
    // The largest count must compare as unsigned: as a signed number it would be -1 and look
    // healthy.
    EXPECT_EQ(HealthRules::pending(std::numeric_limits<std::uint64_t>::max(), 1), Verdict::warning);

    // The worst bit decides: 0x06 sets bit 1 (watch) and bit 2 (failing) and gives failing, and
    // 0x0A sets bits 1 and 3 and gives failed. Bits 6 and 7 carry no verdict, so 0xC0 is healthy.
    const std::pair<std::uint8_t, Verdict> bytes[] = {{0x00, Verdict::healthy}, {0x02, Verdict::watch},  {0x06, Verdict::failing},
                                                      {0x30, Verdict::warning}, {0xC0, Verdict::healthy}, {0x01, Verdict::failed},
                                                      {0x0A, Verdict::failed}};
    // The byte is printed as an int, because a uint8_t would be streamed as a character.
    for (const auto& [byte, verdict] : bytes) EXPECT_EQ(HealthRules::criticalWarning(byte), verdict) << int(byte);
    for (const int bit : {6, 7, -1, 8}) EXPECT_EQ(HealthRules::criticalWarningBit(bit), Verdict::healthy);
    // The order of the enumerators matters: failed sorts before unknown. Raw value 5 is the last
    // one accepted, and values outside the range give nothing rather than a made-up verdict.
    EXPECT_LT(Verdict::failed, Verdict::unknown);
    EXPECT_EQ(verdictFromRawValue(5), Verdict::unknown);
    EXPECT_EQ(verdictFromRawValue(6), std::nullopt);
    EXPECT_EQ(verdictFromRawValue(-1), std::nullopt);
}
