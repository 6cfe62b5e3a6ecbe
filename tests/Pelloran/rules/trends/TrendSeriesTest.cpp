/*
 * Checks how stored readings become a run of calendar days: which days the run spans, what a day
 * keeps of several readings, and what is derived from the days afterwards. Readings come from the
 * R builder, placed around a fixed moment, and go to the TrendSeries constructor with a number of
 * days to keep, that moment and a calendar. expectWellFormed holds the rules a series keeps
 * whatever its input, so the window cases and the clock-change test both call it on top of their
 * own numbers. Passing the calendar in lets the last two tests replace UTC with zones that change
 * their clocks and with a calendar that refuses to go forward.
 */
#include "Pelloran/rules/trends/TrendSeries.h"
#include "TrendSamples.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <set>

using namespace Pelloran;
using namespace TrendSamples;
using Day = TrendSeries::Day;

namespace Pelloran {

// Days read in a failure message.
void PrintTo(const TrendSeries::Day& day, std::ostream* out)
{
    // An empty optional prints as "-", so a missing value can be told from a measured 0.
    const auto value = [](const std::optional<std::int64_t>& v) { return v ? std::to_string(*v) : std::string("-"); };
    *out << Support::formatIsoDate(day.date) << (day.read ? " read" : " unread") << " high " << value(day.tempHigh)
         << " low " << value(day.tempLow) << " score " << value(day.score) << " tier "
         << (day.tier ? std::string(rawValue(*day.tier)) : std::string("-")) << " used " << value(day.lifeUsed)
         << " spare " << value(day.spare);
}

} // namespace Pelloran

namespace {

// Every day starts where the calendar starts it, the days follow one
// another without a hole, and the last is today.
void expectWellFormed(const TrendSeries& series, const DriveKit::Calendar& calendar, Support::Date today,
                      const std::string& label)
{
    // back() on an empty vector is undefined. The callers compare the number of days themselves,
    // so a series that is empty by mistake still fails there.
    if (series.days.empty()) return;
    EXPECT_EQ(series.days.back().date, calendar.startOfDay(today)) << label;
    for (std::size_t i = 0; i < series.days.size(); ++i) {
        const Support::Date date = series.days[i].date;
        // Twelve hours past its start is well inside the same day, even one of 23 or 25 hours, so
        // this gives the date back only if it was a true start of day.
        EXPECT_EQ(date, calendar.startOfDay(date + std::chrono::hours(12))) << label << ", day " << i;
        if (i > 0) {
            // Steps from the middle of the previous day, because a step from its first moment
            // could land on an hour the clocks skip.
            const auto next = calendar.addingDays(series.days[i - 1].date + std::chrono::hours(12), 1);
            // Must come before next is dereferenced. A failure leaves this helper only, not the
            // test that called it.
            ASSERT_TRUE(next);
            EXPECT_EQ(date, calendar.startOfDay(*next)) << label << ", day " << i << " follows the one before";
        }
    }
}

// One reading an hour, oldest first, the last exactly at end. With end at noon UTC, 400 days give
// 9,600 readings, the first at 13:00 on the day 400 days back. They touch 401 calendar days, so a
// window of 400 has to drop the oldest.
std::vector<Reading> hourly(std::int64_t days, Support::Date end)
{
    std::vector<Reading> readings;
    // The counter is signed so that the loop can end by passing below 0.
    for (std::int64_t hour = days * 24 - 1; hour >= 0; --hour) {
        readings.push_back(R(end - std::chrono::hours(hour)).temp(30 + hour % 12).score(95).lifeLeft(97).spare(100));
    }
    return readings;
}

} // namespace

// The window is keepDays calendar days with today included, not a multiple of 24 hours. With
// keepDays 3 and now at noon on 10 October it opens at 00:00 on 8 October: a reading at that
// moment gives three days, one a second earlier gives none.
TEST(TrendSeries, DaysFromTheFirstReadingInTheWindowToToday)
{
    // days counts the whole run, readDays only the days that have a reading: readings 5 days and 1
    // hour ago give 6 and 2.
    struct Case {
        const char* name;
        std::vector<Reading> readings;
        std::int64_t keepDays;
        std::size_t days;
        std::size_t readDays;
    };
    const std::vector<Case> cases{
        {"no readings", {}, 400, 0, 0},
        {"one reading", {R(hoursAgo(1))}, 400, 1, 1},
        {"one reading 10 days ago: 10 days and today", {R(daysAgo(10))}, 400, 11, 1},
        {"keepDays 0 counts as 1: today only", {R(daysAgo(1)), R(hoursAgo(2))}, 0, 1, 1},
        {"keepDays below 0 counts as 1", {R(daysAgo(1)), R(hoursAgo(2))}, -7, 1, 1},
        {"a reading one second after now is left out", {R(now + std::chrono::seconds(1))}, 400, 0, 0},
        {"a reading at the window's first moment is taken", {R(at("2024-10-08T00:00:00Z"))}, 3, 3, 1},
        {"a second earlier is not", {R(at("2024-10-07T23:59:59Z"))}, 3, 0, 0},
        {"a gap of four days", {R(daysAgo(5)), R(hoursAgo(1))}, 400, 6, 2},
        {"a reading stored twice", {R(daysAgo(2)).temp(40), R(daysAgo(2)).temp(40)}, 400, 3, 1},
        {"a clock set back: out of order, one dated two days ahead",
         {R(hoursAgo(1)), R(now + std::chrono::hours(48)), R(daysAgo(3))},
         400,
         4,
         2},
        {"400 days of hourly readings", hourly(400, now), 400, 400, 400},
        {"the same kept for 30 days", hourly(400, now), 30, 30, 30},
    };
    for (const auto& c : cases) {
        const TrendSeries series(c.readings, c.keepDays, now, utc);
        EXPECT_EQ(series.days.size(), c.days) << c.name;
        EXPECT_EQ(series.readDayCount(), c.readDays) << c.name;
        expectWellFormed(series, utc, now, c.name);
        // The readings' order makes no difference.
        std::vector<Reading> reversed(c.readings.rbegin(), c.readings.rend());
        EXPECT_EQ(TrendSeries(reversed, c.keepDays, now, utc), series) << c.name << ", reversed";
    }
    // The counts above would also hold with the read flag on the wrong day; this ties it to the
    // first of the eleven.
    const TrendSeries tenDays({R(daysAgo(10))}, 400, now, utc);
    EXPECT_TRUE(tenDays.days.front().read);
    EXPECT_TRUE(std::none_of(tenDays.days.begin() + 1, tenDays.days.end(), [](const Day& day) { return day.read; }));
    const TrendSeries empty({}, 400, now, utc);
    EXPECT_FALSE(empty.hottestOfLast30());
    EXPECT_TRUE(empty.tierChanges().empty());
}

// Readings of one day merge into the highest and lowest temperature, the lowest score and spare,
// the most wear and the worst status. Wear is 100 less the life left, and not below 0: 96 left is
// 4 used, 104 left is 0.
TEST(TrendSeries, FoldsADaysReadings)
{
    // An empty series gives a default Day, so the case fails by comparison instead of calling
    // back() on nothing.
    const auto day = [](std::vector<Reading> readings) {
        const TrendSeries series(readings, 400, now, utc);
        return series.days.empty() ? Day{} : series.days.back();
    };
    struct Case {
        const char* name;
        std::vector<Reading> readings;
        Day expected;
    };
    const Support::Date today = utc.startOfDay(now);
    // Sets the two fields the cases share. The readings are at most three hours before noon, so
    // they belong to today in UTC.
    const auto dayOf = [&](Day d) {
        d.date = today;
        d.read = true;
        return d;
    };
    // R stores the tier "healthy" unless told otherwise, which is why the cases about numbers
    // expect Tier::healthy too. The match is by exact text: "Healthy" with a capital names no
    // status.
    const std::vector<Case> cases{
        {"temperatures 35 and 41", {R(hoursAgo(3)).temp(35), R(hoursAgo(1)).temp(41)}, dayOf({.tempHigh = 41, .tempLow = 35, .tier = Tier::healthy})},
        {"scores 90 and 85: the worst", {R(hoursAgo(3)).score(90), R(hoursAgo(1)).score(85)},
         dayOf({.score = 85, .tier = Tier::healthy})},
        {"spare 100 and 98: the lowest", {R(hoursAgo(3)).spare(100), R(hoursAgo(1)).spare(98)},
         dayOf({.tier = Tier::healthy, .spare = 98})},
        {"life left 97 and 96: 4 used", {R(hoursAgo(3)).lifeLeft(97), R(hoursAgo(1)).lifeLeft(96)},
         dayOf({.tier = Tier::healthy, .lifeUsed = 4})},
        {"life left above 100 is 0 used", {R(hoursAgo(1)).lifeLeft(104)}, dayOf({.tier = Tier::healthy, .lifeUsed = 0})},
        {"watch and healthy: watch", {R(hoursAgo(3), "watch"), R(hoursAgo(1), "healthy")}, dayOf({.tier = Tier::watch})},
        {"failed wins over failing", {R(hoursAgo(3), "failed"), R(hoursAgo(1), "failing")}, dayOf({.tier = Tier::failed})},
        {"limited and healthy: healthy", {R(hoursAgo(3), "limited"), R(hoursAgo(1), "healthy")},
         dayOf({.tier = Tier::healthy})},
        {"only limited: read, without a status", {R(hoursAgo(1), "limited")}, dayOf({})},
        {"a text that names no status", {R(hoursAgo(1), "Healthy"), R(hoursAgo(2), "")}, dayOf({})},
    };
    for (const auto& c : cases) EXPECT_EQ(day(c.readings), c.expected) << c.name;
}

TEST(TrendSeries, StatusChangesAndTheHottestOfTheLast30Days)
{
    // Statuses by day: healthy, (none), healthy, watch, healthy.
    const TrendSeries statuses({R(daysAgo(4)), R(daysAgo(3), "limited"), R(daysAgo(2)), R(daysAgo(1), "watch"),
                                R(hoursAgo(1))},
                               400, now, utc);
    // The numbers are day indices from the start of the series. The day without a status is passed
    // over, so healthy, none, healthy counts as no change.
    EXPECT_EQ(statuses.tierChanges(), (std::vector<TrendSeries::TierChange>{{3, Tier::healthy, Tier::watch},
                                                                            {4, Tier::watch, Tier::healthy}}));

    // 40 days, the last 30 being indices 10 to 39: 47 °C at 15 and 20, 50 °C at 3.
    std::vector<Reading> readings{R(daysAgo(39)).temp(30)};
    for (const int index : {3, 15, 20}) readings.push_back(R(daysAgo(39 - index)).temp(index == 3 ? 50 : 47));
    readings.push_back(R(hoursAgo(1)).temp(31));
    const TrendSeries forty(readings, 400, now, utc);
    ASSERT_EQ(forty.days.size(), 40u);
    // The 50 °C at index 3 lies before the last 30 days. Of the two days at 47 °C the later one is
    // reported.
    EXPECT_EQ(forty.hottestOfLast30(), (TrendSeries::Hottest{20, 47}));

    // No high among the last 30 days.
    const TrendSeries old({R(daysAgo(39)).temp(50), R(hoursAgo(1))}, 400, now, utc);
    EXPECT_FALSE(old.hottestOfLast30());
}

// The expected days are worked out without TrendSeries: the set collects each distinct start of
// day in order, and a reading's temperature becomes the index of its day in that set. A reading
// folded into the wrong day then pulls that day's high or low away from its index.
TEST(TrendSeries, DaysFollowTheCalendarAcrossClockChanges)
{
    // Zones whose clocks skip midnight (the next day must still start at its
    // own start of day) and ordinary daylight saving.
    for (const char* zone : {"America/Santiago", "Asia/Beirut", "Europe/London", "America/New_York"}) {
        const auto calendar = *DriveKit::ZonedCalendar::named(zone);
        const Support::Date end = at("2026-12-01T12:00:00Z");
        std::vector<Reading> readings;
        std::set<Support::Date> starts;
        for (std::int64_t hour = 400 * 24 - 1; hour >= 0; --hour) {
            const Support::Date date = end - std::chrono::hours(hour);
            readings.push_back(R(date));
            starts.insert(calendar.startOfDay(date));
        }
        // Each reading's temperature names the position of its own calendar day.
        for (Reading& reading : readings) {
            reading.temperatureC = std::distance(starts.begin(), starts.find(calendar.startOfDay(reading.date)));
        }
        // Keeping 1000 days is far more than the 400 days of readings, so the window drops nothing
        // and the series must match the set day for day.
        const TrendSeries series(readings, 1000, end, calendar);
        expectWellFormed(series, calendar, end, zone);
        ASSERT_EQ(series.days.size(), starts.size()) << zone;
        for (std::size_t i = 0; i < series.days.size(); ++i) {
            EXPECT_EQ(series.days[i].tempLow, static_cast<std::int64_t>(i)) << zone << ", day " << i;
            EXPECT_EQ(series.days[i].tempHigh, static_cast<std::int64_t>(i)) << zone << ", day " << i;
        }
    }
}

TEST(TrendSeries, ACalendarThatCannotAddADayEndsTheSeriesThere)
{
    // UTC days that can be counted back but not forward.
    struct BackwardOnly final : DriveKit::Calendar {
        std::optional<Support::Date> startOfHour(Support::Date date) const override { return utc.startOfHour(date); }
        Support::Date startOfDay(Support::Date date) const override { return utc.startOfDay(date); }
        std::optional<Support::Date> addingDays(Support::Date date, int days) const override
        {
            return days > 0 ? std::nullopt : utc.addingDays(date, days);
        }
    } calendar;
    // The second reading is at 08:00 on 8 October, 20 hours after the first but on the next day.
    // Its 50 °C would show as the high if it were folded into the only day that could be reached.
    const TrendSeries series({R(daysAgo(3)).temp(30), R(daysAgo(3) + std::chrono::hours(20)).temp(50),
                              R(hoursAgo(1)).temp(40)},
                             400, now, calendar);
    ASSERT_EQ(series.days.size(), 1u);
    EXPECT_EQ(series.days[0].date, utc.startOfDay(daysAgo(3)));
    // Only that day's reading: the later ones have no day to go to.
    EXPECT_EQ(series.days[0].tempHigh, 30);
}
