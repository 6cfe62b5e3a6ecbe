/*
 * Runs the history rules over lists of dated readings and compares the findings they return,
 * wording included. Most cases go through evaluate, which looks at the readings up to a given
 * moment and yields findings in a fixed order of rules; rise, span and shortForecastMessage are
 * also tested by themselves. A finding is current when the newest reading shows it, and some rules
 * also report it as held when just an earlier reading of the past week did. The readings are
 * placed relative to one shared now, so the ages in the cases decide which window each one falls
 * in.
 */
#include "Pelloran/rules/model/HistoryRules.h"
#include "ReadingSamples.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

using namespace Pelloran;
using namespace ReadingSamples;
using Rule = HistoryFinding::Rule;
using SpanKind = HistoryRules::Span::Kind;

namespace {

// Confidence and the prior flag are fixed because the cases here vary the two bounds alone, given
// in years.
DriveKit::LifeForecast forecastOf(double low, double high)
{
    return DriveKit::LifeForecast{low, high, DriveKit::LifeForecast::Confidence::medium, false};
}

// The builders below fix the tier that goes with each rule. The two plain rising rules have
// neither a tier nor a held form, so these two take just the message.
HistoryFinding rising(const char* message) { return {Rule::errorsRising, std::nullopt, message, std::nullopt, false}; }
HistoryFinding logRising(const char* message) { return {Rule::errorLogRising, std::nullopt, message, std::nullopt, false}; }
HistoryFinding shortForecast(const char* message, bool held) { return {Rule::shortForecast, Tier::watch, message, std::nullopt, held}; }
// Points repeat the fall named in the message as a number, so both have to agree in a case: 100%
// to 90% goes with 10.
HistoryFinding spareDrop(const char* message, std::int64_t points, bool held) { return {Rule::spareDrop, Tier::warning, message, points, held}; }
HistoryFinding weekOverWeek(const char* message, bool held) { return {Rule::errorsWeekOverWeek, Tier::failing, message, std::nullopt, held}; }

struct Case {
    const char* name;
    std::vector<Reading> readings;
    std::vector<HistoryFinding> expected;
    // Used by each case that names no forecast. The bounds are 3.6 and 10.8 months, which is where
    // "4–11 months" in the expected messages comes from. This forecast supplies the wording alone;
    // whether the rule fires depends on the forecasts inside the readings.
    std::optional<DriveKit::LifeForecast> forecast = forecastOf(0.3, 0.9);
    // Chooses the ending of the sentence: "at the pace Pelloran recorded" when true, "at your
    // pace" when false.
    bool fromReadings = true;
};

} // namespace

TEST(HistoryRules, ReadingSequencesAndTheirFindings)
{
    // For a weekly rise the baseline is the latest count at least 7 days old, unless it is too
    // old, as one from 20 days back is; then the earliest count within the week serves. Spare must
    // fall 10 points within 30 days, so 100 to 91 is not enough. Limits are strict for forecasts:
    // 3.0 years is not short. In the held week-over-week case, the reading of three days ago looks
    // back 7 and 14 days from its own date and finds 2 and 1 behind its 3, while now finds 3 and
    // 3.
    const std::vector<Case> cases{
        {"no readings", {}, {}},
        {"only readings after now", {R(secondsAgo(-60)).errors(1), R(daysAgo(-1)).errors(9).forecast(1)}, {}},
        {"only readings older than 60 days", {R(daysAgo(61)).errors(1).spare(100), R(daysAgo(60.5)).errors(9).spare(50)}, {}},

        // Counters rising over the week.
        {"data errors 3 a week ago and 5 now",
         {R(daysAgo(7)).errors(3), R(now).errors(5)},
         {rising("Pelloran's readings show data errors rose over the last 7 days (3 to 5).")}},
        {"equal data errors", {R(daysAgo(7)).errors(5), R(now).errors(5)}, {}},
        {"falling data errors", {R(daysAgo(7)).errors(6), R(now).errors(5)}, {}},
        {"a single point is its own baseline", {R(now).errors(5)}, {}},
        {"every point after a week ago: the earliest is the baseline",
         {R(daysAgo(6)).errors(1), R(daysAgo(2)).errors(1'200), R(now).errors(1'234)},
         {rising("Pelloran's readings show data errors rose over the last 7 days (1 to 1,234).")}},
        {"a point 20 days back is too old to be the baseline; one 3 days back is",
         {R(daysAgo(20)).errors(1), R(daysAgo(3)).errors(2), R(now).errors(4)},
         {rising("Pelloran's readings show data errors rose over the last 7 days (2 to 4).")}},
        {"a reading exactly 7 days back can be the baseline",
         {R(secondsAgo(HistoryRules::weekSeconds)).errors(3), R(daysAgo(3)).errors(4), R(now).errors(5)},
         {rising("Pelloran's readings show data errors rose over the last 7 days (3 to 5).")}},
        {"error-log entries rising",
         {R(daysAgo(6)).logEntries(10), R(now).logEntries(12)},
         {logRising("Pelloran's readings show the drive's error-log count rose over the last 7 days (10 to 12).")}},

        // A forecast under 3 years.
        {"the newest reading's forecast is short",
         {R(daysAgo(1)).forecast(3.2), R(now).forecast(0.6)},
         {shortForecast("About 4\u201311 months of rated life left at the pace Pelloran recorded.", false)}},
        {"short at your pace", {R(now).forecast(2.9)},
         {shortForecast("About 4\u201311 months of rated life left at your pace.", false)}, forecastOf(0.3, 0.9), false},
        {"no forecast to word", {R(now).forecast(2.9)},
         {shortForecast("Pelloran's forecast was under 3 years of rated life this past week.", false)}, std::nullopt},
        {"the newest has none while an older one was short", {R(daysAgo(2)).forecast(2.5), R(now)}, {}},
        {"short two days ago, 3.5 now: held",
         {R(daysAgo(2)).forecast(2.9), R(now).forecast(3.5)},
         {shortForecast("Pelloran's forecast was under 3 years of rated life this past week.", true)}},
        {"exactly 3.0 is not short", {R(daysAgo(2)).forecast(3.0), R(now).forecast(3.0)}, {}},
        {"short 8 days ago is past the week", {R(daysAgo(8)).forecast(1.0), R(now).forecast(3.5)}, {}},

        // Spare capacity falling.
        {"spare 100 three weeks ago and 90 now",
         {R(daysAgo(21)).spare(100), R(daysAgo(10)).spare(95), R(now).spare(90)},
         {spareDrop("Pelloran's readings show spare capacity fell 10 points over the last 30 days (100% to 90%).", 10,
                    false)}},
        {"91 now is not enough", {R(daysAgo(21)).spare(100), R(now).spare(91)}, {}},
        {"a spare of 100 from 31 days before does not count", {R(daysAgo(31)).spare(100), R(now).spare(90)}, {}},
        {"a fall found yesterday while today's spare is back up",
         {R(daysAgo(20)).spare(100), R(daysAgo(1)).spare(85), R(now).spare(99)},
         {spareDrop("Pelloran's readings this past week showed spare capacity falling 15 points within 30 days (100% "
                    "to 85%).",
                    15, true)}},

        // Data errors rising two weeks running.
        {"rising in each of the last two weeks",
         {R(daysAgo(14)).errors(1), R(daysAgo(7)).errors(2), R(now).errors(3)},
         {rising("Pelloran's readings show data errors rose over the last 7 days (2 to 3)."),
          weekOverWeek("Pelloran's readings show data errors rising week over week: 1, then 2, then 3 over the last 14 "
                       "days.",
                       false)}},
        {"rising in the two weeks before a reading of three days ago: held",
         {R(daysAgo(21)).errors(1), R(daysAgo(14)).errors(2), R(daysAgo(7)).errors(3), R(daysAgo(3)).errors(3),
          R(now).errors(3)},
         {weekOverWeek("Pelloran's readings this past week showed data errors rising week over week (1, then 2, then 3).",
                       true)}},
        {"rising in one week only",
         {R(daysAgo(14)).errors(2), R(daysAgo(7)).errors(2), R(now).errors(3)},
         {rising("Pelloran's readings show data errors rose over the last 7 days (2 to 3).")}},

        // Everything at once, passed in no particular order.
        {"all five conditions",
         {R(now).errors(3).logEntries(12).forecast(2.0).spare(88), R(daysAgo(20)).spare(100),
          R(daysAgo(7)).errors(2).logEntries(10), R(daysAgo(14)).errors(1)},
         {rising("Pelloran's readings show data errors rose over the last 7 days (2 to 3)."),
          logRising("Pelloran's readings show the drive's error-log count rose over the last 7 days (10 to 12)."),
          shortForecast("About 4\u201311 months of rated life left at the pace Pelloran recorded.", false),
          spareDrop("Pelloran's readings show spare capacity fell 12 points over the last 30 days (100% to 88%).", 12,
                    false),
          weekOverWeek("Pelloran's readings show data errors rising week over week: 1, then 2, then 3 over the last 14 "
                       "days.",
                       false)}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(HistoryRules::evaluate(c.readings, now, c.forecast, c.fromReadings), c.expected) << c.name;
        // Evaluating the reversed list must give the same findings, which shows that readings are
        // put in date order first. This works because no case above has two readings of the same
        // date; for those the list order does count.
        auto reversed = c.readings;
        std::reverse(reversed.begin(), reversed.end());
        EXPECT_EQ(HistoryRules::evaluate(reversed, now, c.forecast, c.fromReadings), c.expected) << c.name << ", reversed";
    }
}

TEST(HistoryRules, ReadingsOfTheSameMomentKeepTheirOrder)
{
    // Two readings at the same moment: the later in the list is the newest.
    const std::vector<Reading> readings{R(now).forecast(2.0), R(now).forecast(3.5)};
    // Both readings are sorted by date without swapping equals, so 3.5 is the newest and is not
    // short, while 2.0 still counts as an earlier reading of the week. That makes the finding
    // held. An unstable sort could swap them and report it as current.
    const auto findings = HistoryRules::evaluate(readings, now, forecastOf(1.8, 2.2), true);
    ASSERT_EQ(findings.size(), 1u);
    EXPECT_TRUE(findings[0].held);
}

TEST(HistoryRules, TheRiseOfACounter)
{
    // Passes the readings on in the order given, so each call below has to list them oldest first.
    const auto rise = [](std::vector<Reading> readings, Support::Date end) {
        std::vector<const Reading*> sorted;
        // The pointers refer to the lambda's own copy of the list, which lives until the call
        // returns. The returned rise holds the two counts themselves.
        for (const auto& reading : readings) sorted.push_back(&reading);
        return HistoryRules::rise(sorted, HistoryRules::Counter::dataErrors, end);
    };
    using Rise = HistoryRules::Rise;
    EXPECT_EQ(rise({R(daysAgo(7)).errors(3), R(now).errors(5)}, now), (Rise{3, 5}));
    // Points after the end do not count.
    EXPECT_EQ(rise({R(daysAgo(7)).errors(3), R(daysAgo(1)).errors(4), R(now).errors(9)}, daysAgo(1)), (Rise{3, 4}));
    // The latest point before a week ago wins over earlier ones.
    EXPECT_EQ(rise({R(daysAgo(13)).errors(1), R(daysAgo(8)).errors(2), R(now).errors(5)}, now), (Rise{2, 5}));
    // Without any count there is no rise to report, whether the list is empty or its readings just
    // lack the counter.
    EXPECT_FALSE(rise({}, now));
    EXPECT_FALSE(rise({R(daysAgo(3)), R(now)}, now)); // no counts at all
    // Counts near the top of the range compare as unsigned.
    EXPECT_EQ(rise({R(daysAgo(6)).errors(1), R(now).errors(std::numeric_limits<std::uint64_t>::max())}, now),
              (Rise{1, std::numeric_limits<std::uint64_t>::max()}));
}

TEST(HistoryRules, ForecastSpans)
{
    struct Case {
        double low, high;
        HistoryRules::Span expected;
        const char* recorded;
        const char* yours;
    };
    // Bounds become whole months or years: 0.6 and 0.62 years are 7.2 and 7.44 months, both 7, so
    // one number is enough. When the low bound rounds to 0 months, the high one is rounded up to
    // keep "under" true: 0.2 years is 2.4 months, giving "Under 3 months". Longer spans switch to
    // years, as 1.6 to 1.7 does, and the upper number stops at 20, so 30 is shown as 20. Numbers a
    // kind does not need are 0.
    const std::vector<Case> cases{
        {0.3, 0.9, {SpanKind::monthRange, 4, 11}, "About 4\u201311 months of rated life left at the pace Pelloran recorded.",
         "About 4\u201311 months of rated life left at your pace."},
        {0.02, 0.05, {SpanKind::underAMonth, 0, 0}, "Under a month of rated life left at the pace Pelloran recorded.",
         "Under a month of rated life left at your pace."},
        {0.04, 0.2, {SpanKind::underMonths, 3, 0}, "Under 3 months of rated life left at the pace Pelloran recorded.",
         "Under 3 months of rated life left at your pace."},
        {0.01, 0.1, {SpanKind::underMonths, 2, 0}, "Under 2 months of rated life left at the pace Pelloran recorded.",
         "Under 2 months of rated life left at your pace."},
        {2.4, 30, {SpanKind::yearRange, 2, 20}, "About 2\u201320 years of rated life left at the pace Pelloran recorded.",
         "About 2\u201320 years of rated life left at your pace."},
        {1.6, 1.7, {SpanKind::aboutYears, 2, 0}, "About 2 years of rated life left at the pace Pelloran recorded.",
         "About 2 years of rated life left at your pace."},
        {0.1, 0.11, {SpanKind::aboutAMonth, 0, 0}, "About a month of rated life left at the pace Pelloran recorded.",
         "About a month of rated life left at your pace."},
        {0.6, 0.62, {SpanKind::aboutMonths, 7, 0}, "About 7 months of rated life left at the pace Pelloran recorded.",
         "About 7 months of rated life left at your pace."},
        {0.9, 1.4, {SpanKind::monthRange, 11, 17}, "About 11\u201317 months of rated life left at the pace Pelloran recorded.",
         "About 11\u201317 months of rated life left at your pace."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(HistoryRules::span(c.low, c.high), c.expected) << c.low << "–" << c.high;
        EXPECT_EQ(HistoryRules::shortForecastMessage(false, forecastOf(c.low, c.high), true), c.recorded);
        EXPECT_EQ(HistoryRules::shortForecastMessage(false, forecastOf(c.low, c.high), false), c.yours);
        // The held sentence speaks of the past week and names no span, so it must come out the
        // same for each pair of bounds.
        EXPECT_EQ(HistoryRules::shortForecastMessage(true, forecastOf(c.low, c.high), true),
                  "Pelloran's forecast was under 3 years of rated life this past week.");
    }
    // A range's words agree with its upper bound: Arabic counts eleven months
    // and more in the singular accusative, three to ten in the plural.
    {
        // The block limits the Arabic locale to these cases; the checks after it run without it.
        TestSupport::ScopedLocale arabic("ar_EG");
        const std::pair<std::pair<double, double>, const char*> arabicCases[] = {
            {{0.3, 0.9}, "شهرًا"},               // 4–11: شهرًا
            {{0.2, 0.8}, "أشهر"},                      // 3–10: أشهر
            {{2.4, 30}, "سنةً"},                       // 2–20: سنةً
        };
        for (const auto& [bounds, word] : arabicCases) {
            const std::string message = HistoryRules::shortForecastMessage(false, forecastOf(bounds.first, bounds.second), false);
            // Looks for the noun alone, so the check does not depend on how the locale writes its
            // digits or on the rest of the sentence.
            EXPECT_NE(message.find(word), std::string::npos) << bounds.first << "–" << bounds.second << ": " << message;
        }
    }
    // Bounds no forecast makes still give a sentence.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Converting a NaN, an infinity or 1e300 to an integer is undefined in C++, so such bounds
    // have to be dealt with before any rounding to whole months. The test asks for some sentence
    // and leaves open which one.
    for (const auto& [low, high] : std::vector<std::pair<double, double>>{{nan, nan}, {-inf, inf}, {1e300, 1e300}, {-5, 0.5}}) {
        EXPECT_FALSE(HistoryRules::shortForecastMessage(false, forecastOf(low, high), true).empty());
    }
}

TEST(HistoryRules, NumbersFollowTheLocale)
{
    TestSupport::ScopedLocale german("de_DE");
    // The readings are out of date order on purpose. Errors go from 1,000 six days ago to 12,345
    // now, and spare from 100 twenty days ago to 50 now, so two findings come back, errors first.
    // The forecast can be null because no reading has a short one.
    const auto findings = HistoryRules::evaluate({R(daysAgo(6)).errors(1'000), R(now).errors(12'345).spare(50),
                                                  R(daysAgo(20)).spare(100)},
                                                 now, std::nullopt, true);
    // Guards the indexing below, which would run past the end if a finding were missing.
    ASSERT_EQ(findings.size(), 2u);
    EXPECT_NE(findings[0].message.find("1.000"), std::string::npos) << findings[0].message;
    EXPECT_NE(findings[0].message.find("12.345"), std::string::npos) << findings[0].message;
    EXPECT_NE(findings[1].message.find("100"), std::string::npos) << findings[1].message;
    // The locale shapes the message alone; points stay a plain number.
    EXPECT_EQ(findings[1].points, 50);
}

// A history as the store holds one: hourly readings, many of them in each
// week, with ties of date. Each rule looks at the right readings among them:
// the week-over-week rule at the points a week apart, the spare window at
// 30 days counted from each reading.
TEST(HistoryRules, HourlyReadingsOverThirtyDays)
{
    std::vector<Reading> readings;
    // Hour 0 is 30 days ago and hour 720 is now, both included. Integer division makes the steps:
    // errors go from 0 to 30, and spare from 100 down to 85.
    for (int hour = 0; hour <= 30 * 24; ++hour) {
        const Support::Date date = now - std::chrono::hours(30 * 24 - hour);
        // One more data error every day; one point of spare lost every other day.
        readings.push_back(R(date).errors(static_cast<std::uint64_t>(hour / 24)).spare(100 - hour / 48));
        // A second reading of the same hour, as two stores might have left, changes nothing.
        if (hour % 100 == 0) readings.push_back(R(date).errors(static_cast<std::uint64_t>(hour / 24)));
    }
    // Now is hour 720 with 30 errors, 7 days back is hour 552 with 23, and 14 days back is hour
    // 384 with 16. Picking a neighbouring day's reading would change one of these numbers. Spare
    // falls from 100 to 85 across the 30 days.
    const std::vector<HistoryFinding> expected{
        rising("Pelloran's readings show data errors rose over the last 7 days (23 to 30)."),
        spareDrop("Pelloran's readings show spare capacity fell 15 points over the last 30 days (100% to 85%).", 15,
                  false),
        weekOverWeek(
            "Pelloran's readings show data errors rising week over week: 16, then 23, then 30 over the last 14 days.",
            false),
    };
    EXPECT_EQ(HistoryRules::evaluate(readings, now, std::nullopt, true), expected);

    // The errors stopped rising eight days ago and the spare came back two
    // days ago: what readings of the past week showed is held.
    std::vector<Reading> settled;
    for (auto reading : readings) {
        // Hour 528, exactly eight days ago, already has 528 / 24 = 22 errors, so the count simply
        // stays flat from there on without a jump.
        if (reading.date > now - std::chrono::hours(8 * 24)) reading.dataErrors = 22;
        // Testing reading.spare leaves the twins without a value as they are. The last reading not
        // reset is hour 672, with 100 - 672 / 48 = 86.
        if (reading.date > now - std::chrono::hours(2 * 24) && reading.spare) reading.spare = 100;
        settled.push_back(reading);
    }
    const auto held = HistoryRules::evaluate(settled, now, std::nullopt, true);
    // Only the two rules with a held form remain. The plain error rise compares 22 now with 22 a
    // week ago and finds nothing, and it does not carry over from earlier readings.
    ASSERT_EQ(held.size(), 2u);
    EXPECT_EQ(held[0].rule, Rule::spareDrop);
    EXPECT_TRUE(held[0].held);
    // Comes from hour 672, where spare was 86 against 100 at the start of its own 30 days.
    // Readings earlier in the week showed smaller falls.
    EXPECT_EQ(held[0].points, 14);
    // The numbers come from the most recent reading that still showed a rise in both weeks. That
    // is hour 695 with 22: a week earlier, hour 527 had 21, and two weeks earlier, hour 359 had
    // 14. From hour 696 on, the count a week earlier is 22 as well, so the rise is gone.
    EXPECT_EQ(held[1], weekOverWeek("Pelloran's readings this past week showed data errors rising week over week (14, "
                                    "then 21, then 22).",
                                    true));
}
