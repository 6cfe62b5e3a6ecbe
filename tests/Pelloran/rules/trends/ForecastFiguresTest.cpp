/*
 * Checks three pieces of forecast arithmetic against values worked out by hand: the what-if
 * figures, the basis text with its chart points, and the slider steps. The first two tests build a
 * drive through wearing, passing it either a range of years from forecast or no forecast, and then
 * change one input per case. Both hold an en_US locale for the whole test because they compare
 * finished sentences and numbers. The slider test needs neither a drive nor a locale.
 */
#include "Pelloran/rules/trends/ForecastFigures.h"
#include "TestSupport/TestSupport.h"
#include "TrendSamples.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace Pelloran;
using namespace TrendSamples;
using Confidence = DriveKit::LifeForecast::Confidence;

namespace {

constexpr std::uint64_t TB = 1'000'000'000'000;

// An empty lifeUsed stands for a drive that reports no wear, and an empty forecast for one that
// cannot be estimated. The two are independent, so a case can have wear without a forecast. The
// default of 5 % used gives 95 % left.
DriveSummary wearing(std::optional<DriveKit::LifeForecast> forecast, std::optional<std::int64_t> lifeUsed = 5)
{
    DriveSummary drive;
    drive.id = "S4EWNX0R123456";
    drive.bsdName = "disk0";
    drive.name = "Macintosh HD";
    drive.kind = DriveSummary::Kind::internalSSD;
    drive.tier = Tier::healthy;
    drive.capacityBytes = static_cast<std::int64_t>(TB);
    drive.lifeUsed = lifeUsed;
    if (lifeUsed) drive.lifeLeft = 100 - *lifeUsed;
    drive.dataWrittenBytes = 2 * TB;
    drive.forecast = forecast;
    return drive;
}

// The prior flag matters only to the basis text here: with low confidence it selects the
// typical-rating sentence, and without it the lifetime-averages one.
DriveKit::LifeForecast forecast(double low, double high, Confidence confidence, bool prior = false)
{
    return DriveKit::LifeForecast{low, high, confidence, prior};
}

} // namespace

TEST(ForecastFigures, WhatIfShares)
{
    const TestSupport::ScopedLocale american("en_US");
    // The gain is measured from the middle of the range, here 5 years. Writing 20 % less gives a
    // factor of 1 / (1 - 0.2) = 1.25, so the gain is 5 × 0.25 = 1.25 years.
    const DriveSummary drive = wearing(forecast(4, 6, Confidence::medium));
    struct Case {
        double writeLess;
        double factor;
        double gain;
        std::string label;
        std::string headline;
    };
    // The 0.004 row separates value from text: the factor keeps the full 1 / 0.996, but 0.4 %
    // rounds to no change, so label and headline read as current usage. At 0.2 the range is 5 to
    // 7.5, and the headline rounds the upper end to 8.
    const std::vector<Case> cases{
        {0, 1, 0, "At your current usage", "4–6 years"},
        {0.004, 1 / 0.996, 5 * (1 / 0.996 - 1), "At your current usage", "4–6 years"},
        {0.2, 1.25, 1.25, "If you write 20% less", "5–8 years"},
        {0.6, 2.5, 7.5, "If you write 60% less", "10–15 years"},
        {0.9, 2.5, 7.5, "If you write 60% less", "10–15 years"},          // held to 60 %
        {std::nan(""), 1, 0, "At your current usage", "4–6 years"},      // not a number: nothing left out
    };
    for (const auto& c : cases) {
        const auto figures = WhatIfFigures::of(drive, c.writeLess);
        EXPECT_DOUBLE_EQ(figures.factor, c.factor) << c.writeLess;
        // The subtraction inside the expected gain loses a few last digits, so it gets a tolerance
        // where the plain products below can be compared tightly.
        EXPECT_NEAR(figures.gain, c.gain, 1e-12) << c.writeLess;
        EXPECT_DOUBLE_EQ(figures.shownLow, 4 * c.factor) << c.writeLess;
        EXPECT_DOUBLE_EQ(figures.shownHigh, 6 * c.factor) << c.writeLess;
        EXPECT_EQ(figures.label, c.label) << c.writeLess;
        EXPECT_EQ(figures.headline, c.headline) << c.writeLess;
    }
    // Without a forecast: no years, the headline says why.
    struct NoForecast {
        const char* name;
        DriveSummary drive;
        std::string headline;
    };
    // Missing wear alone is not enough for "Not available" in this table: the tier is set to
    // limited as well, after wearing has made it healthy.
    DriveSummary limited = wearing(std::nullopt, std::nullopt);
    limited.tier = Tier::limited;
    for (const auto& c : std::vector<NoForecast>{{"not enough data", wearing(std::nullopt, 5), "Not enough data yet"},
                                                {"past its endurance", wearing(std::nullopt, 100), "Past its rated endurance"},
                                                {"no wear reported, limited", limited, "Not available"}}) {
        // A share of 0.3 would stretch any forecast, so the zeros below show that the share has no
        // effect when there are no years to scale.
        const auto figures = WhatIfFigures::of(c.drive, 0.3);
        EXPECT_EQ(figures.headline, c.headline) << c.name;
        EXPECT_EQ(figures.shownLow, 0) << c.name;
        EXPECT_EQ(figures.shownHigh, 0) << c.name;
        EXPECT_EQ(figures.gain, 0) << c.name;
    }
}

TEST(ForecastFigures, BasisFromTheReadings)
{
    const TestSupport::ScopedLocale american("en_US");
    // 40 days of written data growing, life used rising from 3 to 5 (two changes).
    std::vector<Reading> rows;
    // Counting down puts the oldest reading first. Written data grows 10 GB a day, from 1 TB at
    // day 40 to 1.39 TB at day 1. Life left is 97 down to day 26, 96 down to day 11 and 95 after
    // that, so life used goes 3, 4, 5.
    for (int day = 40; day >= 1; --day) {
        rows.push_back(R(daysAgo(day)).written(TB + static_cast<std::uint64_t>(40 - day) * 10'000'000'000).lifeLeft(day > 25 ? 97 : day > 10 ? 96 : 95));
    }
    rows.push_back(R(daysAgo(0.5))); // a reading with nothing to say still counts in the badge
    const DriveSummary drive = wearing(forecast(4, 6, Confidence::medium));
    const auto basis = ForecastBasis::of(drive, rows, now, utc);
    // The span runs between the first and last readings that carry a written count, so 40 - 1 =
    // 39. The half-day-old reading has no count and does not extend it, though it does raise
    // readingCount to 41.
    EXPECT_EQ(basis.writeDays, 39);
    EXPECT_TRUE(basis.historyEnabled);
    ASSERT_TRUE(basis.points);
    EXPECT_EQ(basis.points->size(), 41u); // 40 days, then now
    EXPECT_DOUBLE_EQ(basis.points->back().used, 5.0);
    EXPECT_EQ(basis.basis, "Estimated from your last 39 days of writes.");
    EXPECT_EQ(basis.level, Confidence::medium);
    EXPECT_EQ(basis.readingCount, 41);
    EXPECT_EQ(basis.confidenceLine, "Medium confidence · 41 readings");

    // Under 14 days between the written counts: no day count.
    const std::vector<Reading> short_{R(daysAgo(10)).written(TB).lifeLeft(95), R(daysAgo(1)).written(2 * TB).lifeLeft(95)};
    struct Case {
        const char* name;
        DriveSummary drive;
        std::string basis;
        Confidence level;
    };
    // Every row is run against the same two readings, nine days apart, so the sentence depends on
    // the drive alone. Without a forecast the level is low, and life used picks the sentence:
    // empty means nothing to go on, 5 means not yet, 100 means past the endurance.
    const std::vector<Case> cases{
        {"recent writes", wearing(forecast(4, 6, Confidence::medium)), "Estimated from your recent writes.", Confidence::medium},
        {"the typical rating", wearing(forecast(4, 6, Confidence::low, true)),
         "Estimated from a typical rating for this capacity: the drive hasn’t reported any wear yet.", Confidence::low},
        {"lifetime averages", wearing(forecast(4, 6, Confidence::low)),
         "Estimated from lifetime averages. It sharpens after two weeks of history.", Confidence::low},
        {"no forecast, no wear", wearing(std::nullopt, std::nullopt),
         "This drive doesn’t report its wear, so there’s nothing to estimate from.", Confidence::low},
        {"no forecast yet", wearing(std::nullopt, 5),
         "Pelloran needs the drive’s lifetime writes and a day of power-on time to estimate it.", Confidence::low},
        {"past its endurance", wearing(std::nullopt, 100),
         "It has used all of its rated endurance. Many SSDs keep working well past it: keep your backups current.",
         Confidence::low},
    };
    for (const auto& c : cases) {
        const auto shortBasis = ForecastBasis::of(c.drive, short_, now, utc);
        EXPECT_EQ(shortBasis.writeDays, std::nullopt) << c.name;
        EXPECT_FALSE(shortBasis.historyEnabled) << c.name;
        EXPECT_FALSE(shortBasis.points) << c.name; // the chart draws no history without a forecast of its own
        EXPECT_EQ(shortBasis.basis, c.basis) << c.name;
        EXPECT_EQ(shortBasis.level, c.level) << c.name;
    }
}

TEST(WhatIfSteps, DragKeysAndTrack)
{
    struct Drag {
        double x;
        double width;
        double value;
    };
    // The position becomes a fraction of the track, is held to 0…1 and lands on one of twelve
    // steps of 0.05: 100 / 400 is a quarter, step 3, 0.15. The 0.5 of 0.5 row gives 0.3 and not
    // 0.6 because the width counts as at least 1.
    for (const auto& c : std::vector<Drag>{{100, 400, 0.15},  // a quarter: step 3
                                           {-30, 400, 0},      // past the leading end
                                           {900, 400, 0.6},    // past the trailing end
                                           {1, 1, 0.6},        // a track 1 pt wide: x itself
                                           {0.5, 0.5, 0.3},
                                           {std::numeric_limits<double>::infinity(), 400, 0.6}}) {
        EXPECT_NEAR(WhatIfSteps::dragValue(c.x, c.width), c.value, 1e-12) << c.x << " of " << c.width;
    }
    // In doubles 0.15 / 0.05 comes out just under 3, so a step taken by cutting off the fraction
    // would be 2.
    EXPECT_EQ(WhatIfSteps::step(0.15), 3);
    EXPECT_EQ(WhatIfSteps::percent(0.15), 15);
    EXPECT_EQ(WhatIfSteps::percent(0.6), 60);
    EXPECT_DOUBLE_EQ(WhatIfSteps::increment(0.6), 0.6);   // at the end it stays
    EXPECT_DOUBLE_EQ(WhatIfSteps::decrement(0.0), 0.0);
    EXPECT_NEAR(WhatIfSteps::increment(0.1), 0.15, 1e-12);
    // The value is the thumb's leading edge, not its centre: a thumb 2 pt wide centred on 0 starts
    // at -1, and centred on 400 it starts at 399.
    EXPECT_DOUBLE_EQ(WhatIfSteps::thumbX(0, 400), -1);     // centred on the leading edge
    EXPECT_DOUBLE_EQ(WhatIfSteps::thumbX(0.6, 400), 399);  // and on the trailing one
    // The gaps come off first: (393 - 11 × 3) / 12 = 30. Each segment then starts 33 after the one
    // before, so the last starts at 363 and ends exactly at the track's end.
    const auto segments = WhatIfSteps::segments(393); // 12 segments of 30 and 11 gaps of 3
    ASSERT_EQ(segments.size(), 12u);
    EXPECT_DOUBLE_EQ(segments[0].width, 30);
    EXPECT_DOUBLE_EQ(segments[1].x, 33);
    EXPECT_DOUBLE_EQ(segments[11].x + segments[11].width, 393);
}
