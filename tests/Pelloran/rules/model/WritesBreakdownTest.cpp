/*
 * Checks the split against exact parts: the total is the larger of written and swapOut, swap is
 * kept whole, self less benchmarkElsewhere is held between zero and what swap leaves, and the
 * remainder is other.
 */
#include "Pelloran/rules/model/WritesBreakdown.h"

#include <gtest/gtest.h>

#include <limits>

using Pelloran::WritesBreakdown;

TEST(WritesBreakdown, SplitsTheWritesSinceStartupIntoPartsThatAddUp)
{
    constexpr auto most = std::numeric_limits<std::uint64_t>::max();
    struct Case {
        const char* what;
        std::uint64_t written, swapOut, self, benchmarkElsewhere;
        WritesBreakdown expected;
    };
    // For 100, 30, 40 and 25, Pelloran's part is 40 - 25 = 15 and other is 100 - 30 - 15 = 55. The
    // counters are unsigned, so 10 - 15 taken directly would wrap to a huge number.
    const Case cases[] = {
        {"the usual split", 100, 30, 10, 0, {100, 30, 10, 60}},
        {"swap read after more was written: the total is the larger", 20, 30, 5, 0, {30, 30, 0, 0}},
        {"the benchmark's writes to other drives leave Pelloran's own", 100, 30, 40, 25, {100, 30, 15, 55}},
        {"never below nothing", 100, 30, 10, 15, {100, 30, 0, 70}},
        {"never more than swap leaves of the total", 100, 30, 90, 0, {100, 30, 70, 0}},
        {"nothing written", 0, 0, 0, 0, {0, 0, 0, 0}},
        {"counters at their limit", most, most, most, 0, {most, most, 0, 0}},
        {"a full counter of Pelloran's own", most, 1, most, 1, {most, 1, most - 1, 0}},
    };
    for (const Case& item : cases) {
        const auto breakdown = WritesBreakdown::of(item.written, item.swapOut, item.self, item.benchmarkElsewhere);
        EXPECT_EQ(breakdown, item.expected) << item.what;
        EXPECT_EQ(breakdown.swap + breakdown.pelloran + breakdown.other, breakdown.total) << item.what;
    }
}
