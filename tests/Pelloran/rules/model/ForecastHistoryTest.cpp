/*
 * Checks the figures a forecast takes from stored readings: bytes written per day, bytes written
 * per point of wear, and the points of the wear chart. The readings come from the shared sample
 * builders and their fixed "now". Write rate and wear slope are each computed twice, with the
 * readings in order and reversed, because the result must depend on their dates and not on their
 * position. The chart places its points by yearFraction, which has its own test with leap years
 * and another time zone.
 */
#include "Pelloran/rules/model/ForecastHistory.h"
#include "ReadingSamples.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace Pelloran;
using namespace ReadingSamples;
using WriteRate = ForecastHistory::WriteRate;
using WearSlope = ForecastHistory::WearSlope;
using Point = ForecastHistory::Point;

namespace {

// A fixed zone makes a day begin at midnight UTC, in step with the "Z" times used below, whatever
// zone the machine is set to.
const DriveKit::ZonedCalendar utc = *DriveKit::ZonedCalendar::named("Etc/UTC");

// Takes its own copy, so the case's readings keep their order for the other check.
std::vector<Reading> reversed(std::vector<Reading> readings)
{
    std::reverse(readings.begin(), readings.end());
    return readings;
}

} // namespace

// The rate needs at least 14 days between the first and last readings that have a written count,
// and a rise between the two. It is the rise divided by the days: (1700 - 1000) / 14 = 50 a day.
// Counts in between are ignored, so the 9,999,999 in the last case doesn't disturb (4000 - 0) / 40
// = 100.
TEST(ForecastHistory, WriteRate)
{
    struct Case {
        const char* name;
        std::vector<Reading> readings;
        std::optional<WriteRate> expected;
    };
    const std::vector<Case> cases{
        {"no readings", {}, std::nullopt},
        {"none with a written count", {R(daysAgo(20)), R(now)}, std::nullopt},
        {"one reading", {R(now).written(100)}, std::nullopt},
        {"exactly 14 days, 700 bytes more", {R(daysAgo(14)).written(1000), R(now).written(1700)}, WriteRate{14.0, 50.0}},
        {"13.5 days", {R(daysAgo(13.5)).written(1000), R(now).written(1700)}, std::nullopt},
        {"equal counts", {R(daysAgo(20)).written(1000), R(now).written(1000)}, std::nullopt},
        {"a falling count, whatever lies between",
         {R(daysAgo(20)).written(1000), R(daysAgo(10)).written(5000), R(now).written(900)},
         std::nullopt},
        {"only the first and the last count",
         {R(daysAgo(40)).written(0), R(daysAgo(30)), R(daysAgo(20)).written(9'999'999), R(now).written(4000)},
         WriteRate{40.0, 100.0}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ForecastHistory::writeRate(c.readings), c.expected) << c.name;
        EXPECT_EQ(ForecastHistory::writeRate(reversed(c.readings)), c.expected) << c.name << ", reversed";
    }
}

// The slope runs from the first change of the used percentage to the last, so the stretch before
// the first change, whose real start isn't known, is left out. In the first case used becomes 6 at
// 300 written and 7 at 700, giving 400 per point over a rise of 1. At least two changes and some
// growth in written bytes between them are needed.
TEST(ForecastHistory, WearSlope)
{
    // Day 0 is 100 days ago and higher days are later. The reading stores life left, so the used
    // percentage is turned round.
    const auto at = [](double day, std::int64_t used, std::uint64_t written) {
        return R(daysAgo(100 - day)).lifeLeft(100 - used).written(written);
    };
    struct Case {
        const char* name;
        std::vector<Reading> readings;
        std::optional<WearSlope> expected;
    };
    // Bytes per point come first in the expected slope, then the points risen. For 5, 6, 7, 8 that
    // is (5000 - 1000) / (8 - 6) = 2000 over 2 points. With a fall, 9 at 100 written to 10 at 900
    // gives 800 over 1, and the 8 between them doesn't matter.
    const std::vector<Case> cases{
        {"used 5, 5, 6, 6, 7: from the third reading to the fifth",
         {at(0, 5, 100), at(1, 5, 200), at(2, 6, 300), at(3, 6, 400), at(4, 7, 700)},
         WearSlope{400.0, 1}},
        {"5 then 7: a rise of 2 but one change only", {at(0, 5, 100), at(1, 7, 300)}, std::nullopt},
        {"5, 6: a rise under 2", {at(0, 5, 100), at(1, 6, 300)}, std::nullopt},
        {"5, 6, 7, 8", {at(0, 5, 0), at(1, 6, 1000), at(2, 7, 3000), at(3, 8, 5000)}, WearSlope{2000.0, 2}},
        {"a fall is a change too", {at(0, 5, 0), at(1, 9, 100), at(2, 8, 200), at(3, 10, 900)}, WearSlope{800.0, 1}},
        {"written did not grow between the changes", {at(0, 5, 0), at(1, 6, 500), at(2, 7, 500)}, std::nullopt},
        {"life left without written counts does not count",
         {at(0, 5, 100), R(daysAgo(99)).lifeLeft(80), at(2, 6, 200), at(3, 7, 300)},
         WearSlope{100.0, 1}},
        {"no pairs", {R(now).lifeLeft(50), R(now).written(5)}, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ForecastHistory::wearSlope(c.readings), c.expected) << c.name;
        EXPECT_EQ(ForecastHistory::wearSlope(reversed(c.readings)), c.expected) << c.name << ", reversed";
    }
}

TEST(ForecastHistory, ChartPoints)
{
    const auto day = [](const char* text) { return *Support::parseIsoDate(text); };
    // Two readings on 10 December leave one point, drawn from the later one: 88 left is 12 used.
    const std::vector<Reading> readings{
        R(day("2026-12-10T08:00:00Z")).lifeLeft(90), R(day("2026-12-10T20:00:00Z")).lifeLeft(88),
        R(day("2026-12-11T08:00:00Z")).written(5),  // no life left: not drawn
        R(day("2026-12-12T08:00:00Z")).lifeLeft(105), // over 100 % left never draws below 0 used
        R(day("2026-12-14T08:00:00Z")).lifeLeft(50),  // after now: left out
    };
    const auto points = ForecastHistory::points(readings, true, 13, now, utc);
    ASSERT_TRUE(points);
    // Days are counted from 0 on 1 January, so 10 December is day 343 of 365. The last point is
    // the current 13 % used, placed at today's date; although "now" is at noon, it adds no half
    // day.
    const double dec10 = 2026 + 343 / 365.0;
    const double dec12 = 2026 + 345 / 365.0;
    const double dec13noon = 2026 + 346 / 365.0;
    EXPECT_EQ(*points, (std::vector<Point>{{dec10, 12.0}, {dec12, 0.0}, {dec13noon, 13.0}}));

    EXPECT_FALSE(ForecastHistory::points(readings, false, 13, now, utc));
    // Both readings fall on 10 December, and a single day of history gives no chart even though
    // today's value is known as well.
    EXPECT_FALSE(ForecastHistory::points({readings[0], readings[1]}, true, 13, now, utc)); // one day only

}

// The fraction is the zero-based day of the year divided by that year's length, and the time of
// day is ignored: noon on 2 January 2026 is 1/365. The last day is therefore 364/365, or 365/366
// in a leap year, and never reaches the next whole year.
TEST(ForecastHistory, YearFractionStaysInsideTheYear)
{
    const auto day = [](const char* text) { return *Support::parseIsoDate(text); };
    const auto tokyo = *DriveKit::ZonedCalendar::named("Asia/Tokyo");
    struct Case {
        const char* date;
        // This is a reference, so a case must name a calendar that outlives the table, as utc and
        // tokyo do; a temporary would be gone before the loop reads it.
        const DriveKit::Calendar& calendar;
        double expected;
    };
    const Case cases[] = {
        {"2026-01-01T00:00:00Z", utc, 2026.0},
        {"2026-01-02T12:00:00Z", utc, 2026 + 1 / 365.0},
        {"2026-12-31T23:59:59Z", utc, 2026 + 364 / 365.0},
        {"2028-12-31T23:00:00Z", utc, 2028 + 365 / 366.0}, // a leap year
        {"2100-12-31T12:00:00Z", utc, 2100 + 364 / 365.0}, // not a leap year
        {"2000-12-31T12:00:00Z", utc, 2000 + 365 / 366.0}, // a leap year
        // The day is the calendar's: 23:30 UTC on 31 December is already 2027 in Tokyo.
        {"2026-12-31T23:30:00Z", tokyo, 2027.0},
    };
    for (const auto& c : cases) {
        const double fraction = ForecastHistory::yearFraction(day(c.date), c.calendar);
        EXPECT_DOUBLE_EQ(fraction, c.expected) << c.date;
        // The whole part of the expected value is the year the date belongs to, so a result of one
        // or more above it would be drawn in the following year.
        EXPECT_LT(fraction - std::floor(c.expected), 1.0) << c.date << " stays in its own year";
    }
}
