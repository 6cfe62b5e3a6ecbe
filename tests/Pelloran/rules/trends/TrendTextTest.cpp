/*
 * Pins the exact British English wording of the trend charts: their titles, the line for a hovered
 * day, the values of a single day and the spoken summaries. Apart from the range text, the cases
 * skip TrendSeries and hand TrendText days made by read and unread, so a case decides which values
 * are present. Each test sets the en_GB locale for its own scope first, while the form of the
 * dates comes from the britishUTC style passed as an argument. The texts are compared whole,
 * including the no-break space before the degree sign.
 */
#include "Pelloran/rules/trends/TrendText.h"
#include "TestSupport/TestSupport.h"
#include "TrendSamples.h"

#include <gtest/gtest.h>

using namespace Pelloran;
using namespace TrendSamples;
using TrendText::Chart;
using Day = TrendSeries::Day;

namespace {

// Tuesday 8, Wednesday 9 and Thursday 10 October 2024. British English writes the day form as
// ICU's data has it: "Tue, 8 Oct".
const Support::Date tue = at("2024-10-08T00:00:00Z");
// Midnight UTC, so these dates only read as the right day when written in UTC; a zone behind it
// would show the day before.
const Support::Date wed = at("2024-10-09T00:00:00Z");
const Support::Date thu = at("2024-10-10T00:00:00Z");

// Relies on the date being Day's first member; the other fields keep their defaults, which leaves
// the day unread.
Day unread(Support::Date date) { return Day{date}; }

// Puts the date and the flag over the given values, so a case names only what was measured. With
// {} the day is read but holds nothing, which is worded "not reported", not "no readings".
Day read(Support::Date date, Day values)
{
    values.date = date;
    values.read = true;
    return values;
}

} // namespace

TEST(TrendText, NamesAndRange)
{
    const TestSupport::ScopedLocale british("en_GB");
    EXPECT_EQ(TrendText::title(Chart::temperature), "Temperature");
    EXPECT_EQ(TrendText::title(Chart::score), "Health score");
    EXPECT_EQ(TrendText::title(Chart::life), "Life used · Spare");
    EXPECT_EQ(TrendText::noDataText(Chart::life), "This drive doesn’t report its wear or its spare capacity.");
    EXPECT_EQ(TrendText::range(TrendSeries({R(hoursAgo(1))}, 400, now, utc)), "Last 1 day");
    // From 399 days back through today is 400 days, which just fills the window.
    std::vector<Reading> yearly{R(daysAgo(399)), R(hoursAgo(1))};
    EXPECT_EQ(TrendText::range(TrendSeries(yearly, 400, now, utc)), "Last 400 days"); // every day counts, read or not
    EXPECT_EQ(TrendText::day(read(tue, {}), britishUTC), "Tue, 8 Oct");
    EXPECT_EQ(TrendText::shortDay(read(tue, {}), britishUTC), "8 Oct");
}

TEST(TrendText, ReadoutLine)
{
    const TestSupport::ScopedLocale british("en_GB");
    // A full day, one without readings and one with gaps. Thursday has no score, so the latest
    // score is Tuesday's 91, together with Tuesday's status and not Thursday's Watch. The latest
    // life values are Thursday's 4% alone: Tuesday's spare is not added to them.
    const std::vector<Day> days{
        read(tue, {.tempHigh = 47, .tempLow = 31, .score = 91, .tier = Tier::healthy, .lifeUsed = 3, .spare = 100}),
        unread(wed),
        read(thu, {.tempHigh = 41, .tier = Tier::watch, .lifeUsed = 4}),
    };
    struct Case {
        Chart chart;
        // Signed, so that an index below the first day can be tried as well as one past the last.
        std::optional<std::int64_t> hovered;
        std::string line;
    };
    const std::vector<Case> cases{
        {Chart::temperature, 0, "Tue, 8 Oct · 47\u00A0\u00B0C high, 31\u00A0\u00B0C low"},
        {Chart::score, 0, "Tue, 8 Oct · 91 · Healthy"},
        {Chart::life, 0, "Tue, 8 Oct · 3% used · spare 100%"},
        // A day without readings says so in every chart.
        {Chart::temperature, 1, "Wed, 9 Oct · no readings"},
        {Chart::score, 1, "Wed, 9 Oct · no readings"},
        {Chart::life, 1, "Wed, 9 Oct · no readings"},
        // A read day without the chart's values: a high without a low.
        {Chart::temperature, 2, "Thu, 10 Oct · not reported"},
        {Chart::score, 2, "Thu, 10 Oct · Watch"}, // a status without a score
        {Chart::life, 2, "Thu, 10 Oct · 4% used"},
        // No day, or an index outside the days: the latest values.
        {Chart::temperature, std::nullopt, "30-day high 47\u00A0\u00B0C"},
        {Chart::temperature, 3, "30-day high 47\u00A0\u00B0C"},
        {Chart::temperature, -1, "30-day high 47\u00A0\u00B0C"},
        {Chart::score, std::nullopt, "Latest 91 · Healthy"},
        {Chart::life, std::nullopt, "Latest 4% used"},
    };
    for (const auto& c : cases) {
        // -99 only labels a case without an index in the failure message, apart from the -1 that
        // is a case of its own.
        EXPECT_EQ(TrendText::readout(c.chart, days, c.hovered, britishUTC), c.line)
            << static_cast<int>(c.chart) << " at " << c.hovered.value_or(-99);
    }
    // Nothing to say: empty, not missing.
    const std::vector<Day> bare{read(tue, {}), unread(wed)};
    // Tuesday is read but has no values and Wednesday is unread, so there is no latest value to
    // fall back on in any chart.
    for (const Chart chart : TrendText::allCharts) EXPECT_EQ(TrendText::readout(chart, bare, std::nullopt, britishUTC), "");
    // Spare only: the latest spare.
    EXPECT_EQ(TrendText::readout(Chart::life, {read(tue, {.spare = 98}), read(wed, {})}, std::nullopt, britishUTC),
              "Latest spare 98%");
}

// These give a day's values without its date. Equal high and low become one figure, and a high
// without a low gives nothing. Nothing is nullopt here, whereas readout answers with an empty
// string.
TEST(TrendText, ValuesOfADay)
{
    const TestSupport::ScopedLocale british("en_GB");
    EXPECT_EQ(TrendText::temperatureValues(read(tue, {.tempHigh = 41, .tempLow = 41})), "41\u00A0\u00B0C");
    EXPECT_EQ(TrendText::temperatureValues(read(tue, {.tempHigh = 41})), std::nullopt);
    EXPECT_EQ(TrendText::scoreValues(read(tue, {.score = 1204})), "1,204");
    EXPECT_EQ(TrendText::scoreValues(read(tue, {})), std::nullopt);
    EXPECT_EQ(TrendText::lifeValues(read(tue, {})), std::nullopt);
}

// A summary names the chart and the number of days, read or not, then the values, and ends with
// how many days had no readings. That last sentence is left out when no day is unread, and also
// when the chart has no values at all.
TEST(TrendText, SpokenSummaries)
{
    const TestSupport::ScopedLocale british("en_GB");
    // Wednesday holds the extremes, so first, latest and lowest differ: scores 90, 80, 85. Spare
    // goes 100, 98, 100 and ends where it began, yet must not be called "throughout".
    const std::vector<Day> days{
        read(tue, {.tempHigh = 38, .tempLow = 30, .score = 90, .tier = Tier::healthy, .lifeUsed = 3, .spare = 100}),
        read(wed, {.tempHigh = 47, .tempLow = 35, .score = 80, .tier = Tier::watch, .lifeUsed = 3, .spare = 98}),
        unread(at("2024-10-10T00:00:00Z") - std::chrono::hours(12)), // not a real day: only its flag matters
        read(thu, {.tempHigh = 40, .tempLow = 32, .score = 85, .tier = Tier::healthy, .lifeUsed = 4, .spare = 100}),
    };
    struct Case {
        const char* name;
        Chart chart;
        std::vector<Day> days;
        std::string summary;
    };
    // A high without a low counts as no temperature reading. In the case with one status,
    // Wednesday has a score but no status, and that does not break "throughout".
    const std::vector<Case> cases{
        {"temperature", Chart::temperature, days,
         "Temperature, last 4 days. Daily highs from 38\u00A0\u00B0C to 47\u00A0\u00B0C, lows from 30\u00A0\u00B0C to 35\u00A0\u00B0C. Highest in the last 30 "
         "days: 47\u00A0\u00B0C, on Wed, 9 Oct. No readings on 1 day."},
        {"temperature without lows", Chart::temperature, {read(tue, {.tempHigh = 40}), unread(wed)},
         "Temperature, last 2 days. Pelloran has no temperature readings for this drive."},
        {"score with two changes", Chart::score, days,
         "Health score, last 4 days. 90 at first, 85 latest, lowest 80. Status Healthy, then Watch from Wed, 9 Oct and "
         "Healthy from Thu, 10 Oct. No readings on 1 day."},
        {"one status throughout", Chart::score, {read(tue, {.score = 90, .tier = Tier::healthy}), read(wed, {.score = 91})},
         "Health score, last 2 days. 90 at first, 91 latest, lowest 90. Status Healthy throughout."},
        {"no score: no gap sentence either", Chart::score, {read(tue, {.tier = Tier::watch}), unread(wed)},
         "Health score, last 2 days. Pelloran has no health scores for this drive."},
        {"life and a spare dip back to its first value", Chart::life, days,
         "Life used and spare, last 4 days. Life used from 3% to 4%. Spare capacity from 100% to 100%, lowest 98%. "
         "No readings on 1 day."},
        {"wear without spare", Chart::life, {read(tue, {.lifeUsed = 5}), read(wed, {.lifeUsed = 5})},
         "Life used and spare, last 2 days. Life used 5% throughout. Spare capacity not reported."},
        {"spare without wear", Chart::life, {read(tue, {.spare = 97}), read(wed, {.spare = 97})},
         "Life used and spare, last 2 days. Life used not reported. Spare capacity 97% throughout."},
        {"neither", Chart::life, {read(tue, {})},
         "Life used and spare, last 1 day. This drive doesn’t report its wear or its spare capacity."},
    };
    for (const auto& c : cases) EXPECT_EQ(TrendText::summary(c.chart, c.days, britishUTC), c.summary) << c.name;

    // Three changes are a list closed by "and".
    const std::vector<Day> three{read(tue, {.score = 90, .tier = Tier::healthy}), read(wed, {.tier = Tier::watch}),
                                 read(thu, {.tier = Tier::warning}), read(thu + std::chrono::hours(24), {.tier = Tier::healthy})};
    // Only Tuesday has a score, so first, latest and lowest are all 90, while the later days still
    // add their statuses.
    EXPECT_EQ(TrendText::summary(Chart::score, three, britishUTC),
              "Health score, last 4 days. 90 at first, 90 latest, lowest 90. Status Healthy, then Watch from Wed, 9 Oct, "
              "Warning from Thu, 10 Oct and Healthy from Fri, 11 Oct.");
}
