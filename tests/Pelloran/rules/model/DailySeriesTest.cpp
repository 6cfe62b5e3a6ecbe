/*
 * Pins down how readings of ever-growing byte counters become amounts per calendar day. Tables of
 * hand-written readings go through writtenPerDay, hasWrittenDays and swapPerDay, and the resulting
 * days are compared as Berlin midnights. The two series follow different rules: written bytes are
 * spread over the days between readings, while swap lands whole on the later reading's day and
 * days without a swap reading are not listed. Two longer runs check that a limit keeps the newest
 * days.
 */
#include "Pelloran/rules/model/DailySeries.h"
#include "ReadingSamples.h"

#include <gtest/gtest.h>

using namespace Pelloran;
using ReadingSamples::R;
using Day = DailySeries::Day;

namespace {

// A fixed zone keeps the expected days the same whatever time zone the machine running the tests
// is set to.
const DriveKit::ZonedCalendar berlin = *DriveKit::ZonedCalendar::named("Europe/Berlin");

// A moment written with Berlin's offset of the day ("2026-12-07T09:00:00+01:00").
Support::Date at(const std::string& text) { return *Support::parseIsoDate(text); }
// Midnight starting a December day in Berlin.
Support::Date december(int day)
{
    // The ISO form needs two digits, so day 7 becomes "07". The fixed +01:00 holds because Berlin
    // is on winter time all December; a summer date needs +02:00.
    return at("2026-12-" + std::string(day < 10 ? "0" : "") + std::to_string(day) + "T00:00:00+01:00");
}

Reading written(const std::string& date, std::uint64_t bytes) { return R(at(date)).written(bytes); }

constexpr std::uint64_t GB = 1'000'000'000;

} // namespace

TEST(DailySeries, WrittenPerDay)
{
    struct Case {
        const char* name;
        std::vector<Reading> readings;
        std::vector<Day> expected;
    };
    // The first day with a count is only a baseline and gets no entry, so readings on a single day
    // give an empty series. From then on the rise between two days' highest counters is divided in
    // whole bytes over the days after the earlier one: 2301 - 1000 = 1301 over three days is 433,
    // 433 and 433 + 2 = 435, which keeps the sum exact. In the unordered case the highest counters
    // are 1200 and 1500, hence 300. The March case splits 48 evenly although the 29th has only 23
    // hours there.
    const std::vector<Case> cases{
        {"a gap spreads the rise evenly",
         {written("2026-12-07T09:00:00+01:00", 1000), written("2026-12-10T18:00:00+01:00", 1300)},
         {{december(8), 100}, {december(9), 100}, {december(10), 100}}},
        {"the last day of a gap takes the remainder",
         {written("2026-12-07T09:00:00+01:00", 1000), written("2026-12-10T18:00:00+01:00", 1301)},
         {{december(8), 100}, {december(9), 100}, {december(10), 101}}},
        {"a rise of 1301 over three days",
         {written("2026-12-07T09:00:00+01:00", 1000), written("2026-12-10T18:00:00+01:00", 2301)},
         {{december(8), 433}, {december(9), 433}, {december(10), 435}}},
        {"each day's highest counter counts, in any order",
         {written("2026-12-08T23:00:00+01:00", 1500), written("2026-12-07T08:00:00+01:00", 1000),
          written("2026-12-08T07:00:00+01:00", 1100), written("2026-12-07T22:00:00+01:00", 1200)},
         {{december(8), 300}}},
        {"readings on one day only", {written("2026-12-07T01:00:00+01:00", 1), written("2026-12-07T23:00:00+01:00", 9)}, {}},
        {"a counter that fell gives nothing for the gap",
         {written("2026-12-07T09:00:00+01:00", 5000), written("2026-12-09T09:00:00+01:00", 100)},
         {{december(8), 0}, {december(9), 0}}},
        {"readings without a written count are skipped",
         {written("2026-12-07T09:00:00+01:00", 10), R(at("2026-12-08T09:00:00+01:00")),
          written("2026-12-09T09:00:00+01:00", 30)},
         {{december(8), 10}, {december(9), 10}}},
        {"days are the calendar's, across a change of the clocks",
         {written("2026-03-28T12:00:00+01:00", 0), written("2026-03-30T12:00:00+02:00", 48)},
         {{at("2026-03-29T00:00:00+01:00"), 24}, {at("2026-03-30T00:00:00+02:00"), 24}}},
        {"no readings", {}, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(DailySeries::writtenPerDay(c.readings, 30, berlin), c.expected) << c.name;
}

TEST(DailySeries, WrittenPerDayGivesTheLastDaysAskedFor)
{
    std::vector<Reading> readings;
    for (int day = 0; day < 40; ++day) {
        // The counter falls as the loop goes back in time, so the input is newest first: 1000 on 1
        // December down to 610 for day 39. In date order it rises by 10 a day.
        const auto written = static_cast<std::uint64_t>(1000 - 10 * day);
        // Noon leaves room for the clock change in late October: stepping back in blocks of 24
        // hours shifts the local time by an hour, which near midnight could put a reading on the
        // wrong day.
        readings.push_back(R(december(1) - std::chrono::hours(24 * day) + std::chrono::hours(12)).written(written));
    }
    const auto series = DailySeries::writtenPerDay(readings, 30, berlin);
    ASSERT_EQ(series.size(), 30u);
    EXPECT_EQ(series.back(), (Day{december(1), 10}));
    // Thirty days ending on 1 December begin on 2 November, so it is the oldest days that are
    // dropped.
    EXPECT_EQ(series.front().day, at("2026-11-02T00:00:00+01:00"));
    EXPECT_EQ(DailySeries::writtenPerDay(readings, 0, berlin).size(), 0u);
    // A limit above what is there adds no padding: 40 days of readings have 39 rises between them.
    EXPECT_EQ(DailySeries::writtenPerDay(readings, 100, berlin).size(), 39u);
}

TEST(DailySeries, WhetherTheWrittenChartIsWorthShowing)
{
    struct Case {
        const char* name;
        std::vector<Reading> readings;
        bool shows;
    };
    // The chart needs written counts on three different days, not just three readings. In the last
    // case the UTC dates are only the 7th and 8th, but 23:30 UTC is 00:30 in Berlin, which makes
    // them the 7th, 8th and 9th.
    const std::vector<Case> cases{
        {"no readings", {}, false},
        {"two days", {written("2026-12-07T09:00:00+01:00", 1), written("2026-12-08T23:59:00+01:00", 2)}, false},
        {"three days",
         {written("2026-12-07T09:00:00+01:00", 1), written("2026-12-08T09:00:00+01:00", 2),
          written("2026-12-09T00:00:00+01:00", 3)},
         true},
        {"a day without a written count does not count",
         {written("2026-12-07T09:00:00+01:00", 1), written("2026-12-08T09:00:00+01:00", 2),
          R(at("2026-12-09T09:00:00+01:00"))},
         false},
        {"days are Berlin's: 23:30 UTC is the next day there",
         {written("2026-12-07T12:00:00Z", 1), written("2026-12-07T23:30:00Z", 2), written("2026-12-08T23:30:00Z", 3)},
         true},
    };
    for (const auto& c : cases) EXPECT_EQ(DailySeries::hasWrittenDays(c.readings, berlin), c.shows) << c.name;
}

TEST(DailySeries, SwapPerDay)
{
    const auto bootA = at("2026-12-01T08:00:00Z");
    // Falls between the 10:00 and 11:00 readings of the restart case, so only the later one
    // belongs to the new start-up.
    const auto bootB = at("2026-12-07T10:30:00+01:00");
    const auto swap = [](const std::string& date, std::uint64_t bytes, std::optional<Support::Date> boot) -> Reading {
        return R(at(date)).swap(bytes, boot);
    };
    struct Case {
        const char* name;
        std::vector<Reading> readings;
        std::vector<Day> expected;
    };
    // Within one start-up a reading adds its rise over the one before; after a restart, or when
    // the counter fell, it adds its full value. The restart case therefore gives (6 - 5) + 2 = 3
    // GB. Two absent start-up dates compare as equal and give 7 - 5 = 2 GB, whereas a date on one
    // side only counts as a restart and gives all 7 GB. The first reading has nothing to be
    // compared with, yet its day is still listed, with 0.
    const std::vector<Case> cases{
        {"a rise within one start-up",
         {swap("2026-12-07T09:00:00+01:00", 5 * GB, bootA), swap("2026-12-07T10:00:00+01:00", 6 * GB, bootA)},
         {{december(7), 1 * GB}}},
        {"after a restart everything counted is new",
         {swap("2026-12-07T09:00:00+01:00", 5 * GB, bootA), swap("2026-12-07T10:00:00+01:00", 6 * GB, bootA),
          swap("2026-12-07T11:00:00+01:00", 2 * GB, bootB)},
         {{december(7), 3 * GB}}},
        {"a counter that fell counts its new value",
         {swap("2026-12-07T09:00:00+01:00", 4 * GB, bootA), swap("2026-12-07T10:00:00+01:00", 1 * GB, bootA)},
         {{december(7), 1 * GB}}},
        {"the first reading adds nothing of its own", {swap("2026-12-07T09:00:00+01:00", 5 * GB, bootA)}, {{december(7), 0}}},
        {"the whole rise counts on the later reading's day, in any order",
         {swap("2026-12-10T09:00:00+01:00", 9 * GB, bootA), swap("2026-12-07T09:00:00+01:00", 5 * GB, bootA)},
         {{december(7), 0}, {december(10), 4 * GB}}},
        {"start-up dates missing on both sides: the same start-up",
         {swap("2026-12-07T09:00:00+01:00", 5 * GB, std::nullopt), swap("2026-12-07T10:00:00+01:00", 7 * GB, std::nullopt)},
         {{december(7), 2 * GB}}},
        {"a start-up date on one side only: a restart",
         {swap("2026-12-07T09:00:00+01:00", 5 * GB, std::nullopt), swap("2026-12-07T10:00:00+01:00", 7 * GB, bootA)},
         {{december(7), 7 * GB}}},
        {"readings without a swap count are passed over",
         {swap("2026-12-07T09:00:00+01:00", 5 * GB, bootA), R(at("2026-12-08T09:00:00+01:00")),
          swap("2026-12-09T09:00:00+01:00", 8 * GB, bootA)},
         {{december(7), 0}, {december(9), 3 * GB}}},
    };
    for (const auto& c : cases) EXPECT_EQ(DailySeries::swapPerDay(c.readings, 14, berlin), c.expected) << c.name;

    std::vector<Reading> many;
    for (int day = 1; day <= 20; ++day) many.push_back(R(december(day) + std::chrono::hours(12)).swap(static_cast<std::uint64_t>(day) * GB, bootA));
    const auto last = DailySeries::swapPerDay(many, 14, berlin);
    ASSERT_EQ(last.size(), 14u);
    // The 7th is the first day kept, yet it shows 1 GB and not 0: its rise is still measured
    // against the reading of the 6th, which lies outside the 14 days returned.
    EXPECT_EQ(last.front(), (Day{december(7), 1 * GB}));
    EXPECT_EQ(last.back(), (Day{december(20), 1 * GB}));
}
