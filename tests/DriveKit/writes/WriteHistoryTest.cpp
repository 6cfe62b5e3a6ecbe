/*
 * Checks how written bytes are gathered into ten-minute slots, folded into days and read back as
 * totals and series, with all borders taken from a calendar. The calendar's own tests come first,
 * since the history relies on its hours and days. After that intervals go in through add, compact
 * moves old slots into days and drops old days, and totals and series read the result. Zones with
 * half-hour offsets and clock changes recur throughout, because there a day is not always 24 hours
 * and an hour need not begin on a full UTC hour.
 */
#include "DriveKit/writes/Calendar.h"
#include "DriveKit/writes/WriteHistory.h"

#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

using namespace DriveKit;
using namespace std::chrono_literals;
using Bucket = WriteHistory::Bucket;

namespace {

// A date from ISO text with its zone offset, so each test says local times plainly.
Support::Date at(const char* text)
{
    const auto date = Support::parseIsoDate(text);
    // A mistyped date in a test table throws here and fails that test, instead of being read from
    // an empty optional.
    if (!date) throw std::invalid_argument(text);
    return *date;
}

ZonedCalendar zone(const char* identifier)
{
    auto calendar = ZonedCalendar::named(identifier);
    if (!calendar) throw std::invalid_argument(identifier);
    return *calendar;
}

WriteInterval interval(Support::Date end, std::map<WriteOwner, std::uint64_t> byOwner)
{
    // Thirty seconds is just a plausible length: slots go by the end, so the start makes no
    // difference to the result.
    return WriteInterval{end - 30s, end, std::move(byOwner)};
}

// The history stores owners as text keys, so this one appears in the buckets below as
// "app:/Applications/Safari.app", and the next as "tool:" with its path.
const WriteOwner safari = WriteOwner::app("/Applications/Safari.app");
const WriteOwner rsync = WriteOwner::tool("/usr/local/bin/rsync");

// A calendar that knows no hours and cannot move by days.
class BrokenCalendar final : public Calendar {
public:
    // Without an hour to count from, slotStart hands the date back unchanged and series falls back
    // to fixed steps. In one hour these fall at 0, 601, 1202, 1803, 2404 and 3005 seconds, which
    // gives the six values expected at the end of the file.
    std::optional<Support::Date> startOfHour(Support::Date) const override { return std::nullopt; }
    // Days still work, as UTC days, so compact gets as far as asking for the day to keep from and
    // fails there.
    Support::Date startOfDay(Support::Date date) const override { return std::chrono::floor<std::chrono::days>(date); }
    std::optional<Support::Date> addingDays(Support::Date, int) const override { return std::nullopt; }
};

} // namespace

TEST(ZonedCalendar, HoursAndDaysOfTheZone)
{
    EXPECT_EQ(ZonedCalendar::named("Nowhere/Zone"), std::nullopt);
    EXPECT_EQ(zone("Asia/Kolkata").zoneIdentifier(), "Asia/Kolkata");
    struct Case {
        const char* zone;
        const char* date;
        const char* hour;
        const char* day;
    };
    // The two Berlin rows for 02:10 in October are an hour apart, 00:10 and 01:10 UTC. A calendar
    // that worked from the clock reading alone would give both the same hour.
    const Case cases[] = {
        {"Etc/UTC", "2026-03-15T14:37:12Z", "2026-03-15T14:00:00Z", "2026-03-15T00:00:00Z"},
        {"Asia/Kolkata", "2026-03-15T14:37:12+05:30", "2026-03-15T14:00:00+05:30", "2026-03-15T00:00:00+05:30"},
        {"Asia/Kolkata", "2026-03-15T00:10:00+05:30", "2026-03-15T00:00:00+05:30", "2026-03-15T00:00:00+05:30"},
        // Berlin's clocks go forward at 02:00 on 29 March and back at 03:00 on 25 October 2026.
        {"Europe/Berlin", "2026-03-29T03:10:00+02:00", "2026-03-29T03:00:00+02:00", "2026-03-29T00:00:00+01:00"},
        {"Europe/Berlin", "2026-10-25T02:10:00+02:00", "2026-10-25T02:00:00+02:00", "2026-10-25T00:00:00+02:00"},
        {"Europe/Berlin", "2026-10-25T02:10:00+01:00", "2026-10-25T02:00:00+01:00", "2026-10-25T00:00:00+02:00"},
        // Santiago skipped midnight on 11 September 2022: that day began at 01:00.
        {"America/Santiago", "2022-09-11T12:00:00-03:00", "2022-09-11T12:00:00-03:00", "2022-09-11T01:00:00-03:00"},
        // Lord Howe moves by half an hour: the hour after the change begins at the change.
        {"Australia/Lord_Howe", "2026-10-04T02:40:00+11:00", "2026-10-04T02:30:00+11:00", "2026-10-04T00:00:00+10:30"},
    };
    for (const auto& c : cases) {
        const auto calendar = zone(c.zone);
        EXPECT_EQ(calendar.startOfHour(at(c.date)), at(c.hour)) << c.zone << " " << c.date;
        EXPECT_EQ(calendar.startOfDay(at(c.date)), at(c.day)) << c.zone << " " << c.date;
    }
    const auto berlin = zone("Europe/Berlin");
    // The 29th has 23 hours. Going back a fixed 24 would end at 23:00 on the 28th.
    EXPECT_EQ(berlin.addingDays(at("2026-03-30T00:00:00+02:00"), -1), at("2026-03-29T00:00:00+01:00"));
    EXPECT_EQ(berlin.addingDays(at("2026-03-28T02:30:00+01:00"), 1), at("2026-03-29T03:00:00+02:00"))
        << "a skipped time becomes the next valid one";
}

TEST(ZonedCalendar, DoesNotDependOnThisMachinesZone)
{
    // Taken before TZ changes, to compare with the same question asked under another zone.
    const auto before = zone("Asia/Kolkata").startOfDay(at("2026-03-15T14:37:12Z"));
    TestSupport::ScopedEnvironment tz("TZ", "America/Los_Angeles");
    EXPECT_EQ(zone("Asia/Kolkata").startOfDay(at("2026-03-15T14:37:12Z")), before);
    // Comparing the two answers alone would also pass if both were wrong, so the value itself is
    // checked as well. 14:37 UTC is 20:07 in Kolkata, still the 15th.
    EXPECT_EQ(before, at("2026-03-15T00:00:00+05:30"));
}

TEST(WriteHistory, SlotsFollowTheTenMinuteMarksOfLocalHours)
{
    struct Case {
        const char* zone;
        const char* date;
        const char* slot;
    };
    // Kathmandu shows why slots count from the local hour: 14:37:12 there is 08:52:12 UTC, and the
    // ten-minute mark in UTC, 08:50, would be 14:35 local time. A date on a mark opens its own
    // slot, and a millisecond less still belongs to the one before.
    const Case cases[] = {
        {"Etc/UTC", "2026-03-15T14:37:12Z", "2026-03-15T14:30:00Z"},
        {"Etc/UTC", "2026-03-15T14:40:00Z", "2026-03-15T14:40:00Z"},
        {"Etc/UTC", "2026-03-15T14:39:59.999Z", "2026-03-15T14:30:00Z"},
        {"Asia/Kolkata", "2026-03-15T14:37:12+05:30", "2026-03-15T14:30:00+05:30"},
        {"Asia/Kolkata", "2026-03-15T14:40:00+05:30", "2026-03-15T14:40:00+05:30"},
        {"Asia/Kathmandu", "2026-03-15T14:37:12+05:45", "2026-03-15T14:30:00+05:45"},
        {"Europe/Berlin", "2026-10-25T02:15:00+01:00", "2026-10-25T02:10:00+01:00"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(WriteHistory::slotStart(at(c.date), zone(c.zone)), at(c.slot)) << c.zone << " " << c.date;
    }
    EXPECT_EQ(WriteHistory::slotStart(at("2026-03-15T14:37:12Z"), BrokenCalendar()), at("2026-03-15T14:37:12Z"));
}

TEST(WriteHistory, AddsIntervalsToTheSlotOfTheirEnd)
{
    const auto utc = zone("Etc/UTC");
    WriteHistory history;
    // This interval crosses 14:30. Its 100 bytes are not divided but go to the later slot as a
    // whole.
    history.add(WriteInterval{at("2026-03-15T14:29:50Z"), at("2026-03-15T14:30:20Z"), {{safari, 100}}}, utc);
    ASSERT_EQ(history.slots().size(), 1u);
    EXPECT_EQ(history.slots()[0].start, at("2026-03-15T14:30:00Z")) << "the slot of the end, not of the start";

    // The next three come out of time order, 14:55, 14:41 and 14:35, so a new slot has to be put
    // in before an existing one.
    history.add(interval(at("2026-03-15T14:55:00Z"), {{safari, 5}}), utc);
    history.add(interval(at("2026-03-15T14:41:00Z"), {{rsync, 7}, {WriteOwner::system(), 0}}), utc);
    history.add(interval(at("2026-03-15T14:35:00Z"), {{safari, 1}, {rsync, 2}}), utc);
    // An interval without owners and one whose owner wrote 0 bytes must both leave no slot at
    // 15:00.
    history.add(interval(at("2026-03-15T15:05:00Z"), {}), utc);
    history.add(interval(at("2026-03-15T15:05:00Z"), {{safari, 0}}), utc);
    const std::vector<Bucket> expected{
        {at("2026-03-15T14:30:00Z"), {{"app:/Applications/Safari.app", 101}, {"tool:/usr/local/bin/rsync", 2}}},
        {at("2026-03-15T14:40:00Z"), {{"tool:/usr/local/bin/rsync", 7}}},
        {at("2026-03-15T14:50:00Z"), {{"app:/Applications/Safari.app", 5}}},
    };
    EXPECT_EQ(history.slots(), expected) << "inserted in order; no slot without bytes; no key for an owner without bytes";

    // Sums wrap at 2^64.
    history.add(interval(at("2026-03-15T14:51:00Z"), {{safari, 18'446'744'073'709'551'615u}}), utc);
    // Slot 2 is the one of 14:50. It held 5 bytes, and adding 2^64 - 1 takes one away.
    EXPECT_EQ(history.slots()[2].bytes.at("app:/Applications/Safari.app"), 4u);
}

TEST(WriteHistory, FoldsSlotsIntoDaysAfterFortyEightHours)
{
    struct Case {
        const char* zone;
        const char* now;
        std::vector<Bucket> slots;
        std::vector<Bucket> days;
        std::vector<Bucket> expectedSlots;
        std::vector<Bucket> expectedDays;
        // What compact returns: whether the list of days changed, not whether any slot went away.
        bool changed;
    };
    // The limit is inclusive: at 12:00 on the 15th, the slot of 12:00 on the 13th is exactly 48
    // hours old and folds, while the one of 12:10 stays. Folding adds to a day already there, so
    // web becomes 10 + 1 + 2 = 13. In the last case two days share one start: the first wins, the
    // 99 bytes are not added, and the result is still false.
    const Case cases[] = {
        {"Etc/UTC", "2026-03-15T12:00:00Z",
         {{at("2026-03-13T12:00:00Z"), {{"web", 1}}}, {at("2026-03-13T12:10:00Z"), {{"web", 2}}}},
         {},
         {{at("2026-03-13T12:10:00Z"), {{"web", 2}}}},
         {{at("2026-03-13T00:00:00Z"), {{"web", 1}}}},
         true},
        {"Etc/UTC", "2026-03-15T12:00:00Z",
         {{at("2026-03-12T08:00:00Z"), {{"web", 1}, {"system", 4}}}, {at("2026-03-12T23:50:00Z"), {{"web", 2}}}},
         {{at("2026-03-12T00:00:00Z"), {{"web", 10}}}},
         {},
         {{at("2026-03-12T00:00:00Z"), {{"web", 13}, {"system", 4}}}},
         true},
        // In a half-hour zone the day begins at local midnight, 18:30 UTC the evening before.
        {"Asia/Kolkata", "2026-03-15T12:00:00+05:30",
         {{at("2026-03-13T00:10:00+05:30"), {{"web", 1}}}, {at("2026-03-12T23:50:00+05:30"), {{"web", 2}}}},
         {},
         {},
         {{at("2026-03-12T00:00:00+05:30"), {{"web", 2}}}, {at("2026-03-13T00:00:00+05:30"), {{"web", 1}}}},
         true},
        // Slots of a 25-hour day, also from its repeated hour, fold into that one day.
        {"Europe/Berlin", "2026-10-28T12:00:00+01:00",
         {{at("2026-10-25T02:10:00+02:00"), {{"web", 1}}}, {at("2026-10-25T02:10:00+01:00"), {{"web", 2}}},
          {at("2026-10-25T23:50:00+01:00"), {{"web", 4}}}},
         {},
         {},
         {{at("2026-10-25T00:00:00+02:00"), {{"web", 7}}}},
         true},
        {"Etc/UTC", "2026-03-15T12:00:00Z",
         {{at("2026-03-15T11:00:00Z"), {{"web", 1}}}},
         {{at("2026-03-10T00:00:00Z"), {{"web", 1}}}, {at("2026-03-10T00:00:00Z"), {{"web", 99}}}},
         {{at("2026-03-15T11:00:00Z"), {{"web", 1}}}},
         {{at("2026-03-10T00:00:00Z"), {{"web", 1}}}},
         false},
    };
    for (const auto& c : cases) {
        WriteHistory history(c.slots, c.days);
        // Thirty days reach well behind every day in the table, so what changes here comes from
        // folding and not from dropping.
        EXPECT_EQ(history.compact(at(c.now), 30, zone(c.zone)), c.changed) << c.zone << " " << c.now;
        EXPECT_EQ(history.slots(), c.expectedSlots) << c.zone << " " << c.now;
        EXPECT_EQ(history.days(), c.expectedDays) << c.zone << " " << c.now;
    }
}

TEST(WriteHistory, DropsDaysBeforeTheKeptDays)
{
    const auto utc = zone("Etc/UTC");
    // The slot of the 7th is older than 48 hours and the days hold both sides of the border, so
    // one call has to fold as well as drop.
    WriteHistory history({{at("2026-03-07T23:00:00Z"), {{"web", 1}}}, {at("2026-03-15T09:00:00Z"), {{"web", 1}}}},
                         {{at("2026-03-07T00:00:00Z"), {{"web", 1}}}, {at("2026-03-08T00:00:00Z"), {{"web", 2}}}});
    // Today starts at 00:00 on the 15th: the day of the 8th is kept, the 7th dropped.
    EXPECT_TRUE(history.compact(at("2026-03-15T10:00:00Z"), 7, utc));
    EXPECT_EQ(history.days(), (std::vector<Bucket>{{at("2026-03-08T00:00:00Z"), {{"web", 2}}}}));
    // The 7th's slot was folded into a day that was then dropped.
    EXPECT_EQ(history.slots(), (std::vector<Bucket>{{at("2026-03-15T09:00:00Z"), {{"web", 1}}}}));

    // Slots before the cutoff that are younger than 48 hours are dropped without changing the days.
    WriteHistory young({{at("2026-03-14T23:00:00Z"), {{"web", 1}}}, {at("2026-03-15T01:00:00Z"), {{"web", 1}}}}, {});
    // Keeping 0 days puts the cutoff at 00:00 today. The slot of 23:00 is eleven hours old, too
    // young to fold, so its byte goes without reaching a day.
    EXPECT_FALSE(young.compact(at("2026-03-15T10:00:00Z"), 0, utc));
    EXPECT_EQ(young.slots(), (std::vector<Bucket>{{at("2026-03-15T01:00:00Z"), {{"web", 1}}}}));
    EXPECT_TRUE(young.days().empty());

    // Across the spring change, seven days back is still local midnight.
    WriteHistory spring({}, {{at("2026-03-25T00:00:00+01:00"), {{"web", 1}}}, {at("2026-03-26T00:00:00+01:00"), {{"web", 2}}}});
    // From 00:00 on 2 April back to 00:00 on 26 March is 167 hours, because the clocks went
    // forward in between. The day that starts exactly at the cutoff is kept.
    EXPECT_TRUE(spring.compact(at("2026-04-02T10:00:00+02:00"), 7, zone("Europe/Berlin")));
    EXPECT_EQ(spring.days(), (std::vector<Bucket>{{at("2026-03-26T00:00:00+01:00"), {{"web", 2}}}}));

    // A calendar that cannot move by days drops nothing.
    WriteHistory old({}, {{at("2000-01-01T00:00:00Z"), {{"web", 1}}}});
    // Without a cutoff even a day from 2000 stays. Dropping on a failed calculation would erase
    // the history.
    EXPECT_FALSE(old.compact(at("2026-03-15T10:00:00Z"), 7, BrokenCalendar()));
    EXPECT_EQ(old.days().size(), 1u);
}

TEST(WriteHistory, TotalsByOwnerSinceADate)
{
    // "tool:" without a path and "gadget" stand for no known owner. Their bytes are left out of
    // the totals and must not stop the other keys from being read.
    WriteHistory history({{at("2026-03-15T09:00:00Z"), {{"web", 1}, {"system", 2}, {"tool:", 3}, {"gadget", 4}}},
                          {at("2026-03-15T10:00:00Z"), {{"app:/Applications/Safari.app", 5}, {"tool:/usr/local/bin/rsync", 6}}}},
                         {{at("2026-03-14T00:00:00Z"), {{"web", 10}}}, {at("2026-03-13T00:00:00Z"), {{"web", 100}}}});
    // Slots and days count together: web has 1 from a slot and 10 from the 14th, whose start
    // equals the asked date. The 100 of the 13th lie before it.
    const std::map<WriteOwner, std::uint64_t> expected{
        {WriteOwner::webPages(), 11}, {WriteOwner::system(), 2}, {safari, 5}, {rsync, 6}};
    EXPECT_EQ(history.totals(at("2026-03-14T00:00:00Z")), expected);
    // A bucket counts by its start alone, so the slot of 09:00 falls out whole.
    EXPECT_EQ(history.totals(at("2026-03-15T09:30:00Z")), (std::map<WriteOwner, std::uint64_t>{{safari, 5}, {rsync, 6}}));
    EXPECT_TRUE(history.totals(at("2026-03-16T00:00:00Z")).empty());
}

TEST(WriteHistory, SeriesHasOneValuePerActualSlot)
{
    struct Case {
        const char* zone;
        const char* from;
        const char* to;
        std::size_t count;
    };
    // Six slots an hour give 24 x 6 = 144, 23 x 6 = 138 and 25 x 6 = 150. From 00:05 to 00:10:01
    // there are two, because the first slot is the one that contains the start, 00:00, and that of
    // 00:10 begins before the end. An empty or reversed range gives no values.
    const Case cases[] = {
        {"Etc/UTC", "2026-03-15T00:00:00Z", "2026-03-16T00:00:00Z", 144},
        {"Asia/Kolkata", "2026-03-15T00:00:00+05:30", "2026-03-16T00:00:00+05:30", 144},
        {"Europe/Berlin", "2026-03-29T00:00:00+01:00", "2026-03-30T00:00:00+02:00", 138}, // 23 hours
        {"Europe/Berlin", "2026-10-25T00:00:00+02:00", "2026-10-26T00:00:00+01:00", 150}, // 25 hours
        {"Etc/UTC", "2026-03-15T00:05:00Z", "2026-03-15T00:10:01Z", 2},
        {"Etc/UTC", "2026-03-15T00:00:00Z", "2026-03-15T00:00:00Z", 0},
        {"Etc/UTC", "2026-03-15T01:00:00Z", "2026-03-15T00:00:00Z", 0},
    };
    for (const auto& c : cases) {
        // Left empty on purpose: the length of a series depends on the range and the calendar, not
        // on stored slots.
        WriteHistory history;
        EXPECT_EQ(history.series(safari, at(c.from), at(c.to), zone(c.zone)).size(), c.count) << c.zone << " " << c.from;
    }

    const auto kolkata = zone("Asia/Kolkata");
    WriteHistory history({{at("2026-03-15T00:00:00+05:30"), {{"app:/Applications/Safari.app", 7}}},
                          {at("2026-03-15T00:20:00+05:30"), {{"web", 9}}},
                          {at("2026-03-15T23:50:00+05:30"), {{"app:/Applications/Safari.app", 5}}},
                          {at("2026-03-15T23:50:00+05:30"), {{"app:/Applications/Safari.app", 6}}}},
                         {});
    const auto values = history.series(safari, at("2026-03-15T00:00:00+05:30"), at("2026-03-16T00:00:00+05:30"), kolkata);
    // Stops the test before the fixed indexes below could reach past the end.
    ASSERT_EQ(values.size(), 144u);
    EXPECT_EQ(values[0], 7u);
    EXPECT_EQ(values[2], 0u) << "a slot without the owner's key counts 0";
    EXPECT_EQ(values[143], 11u) << "slots with one start add up";

    // Berlin's repeated hour: both 02:10 slots have their own place.
    WriteHistory autumn({{at("2026-10-25T02:10:00+02:00"), {{"web", 1}}}, {at("2026-10-25T02:10:00+01:00"), {{"web", 2}}}}, {});
    // Places count real time from local midnight: the first 02:10 comes after 130 minutes, place
    // 13, and the second after 190 minutes, place 19.
    const auto autumnValues = autumn.series(WriteOwner::webPages(), at("2026-10-25T00:00:00+02:00"),
                                            at("2026-10-26T00:00:00+01:00"), zone("Europe/Berlin"));
    ASSERT_EQ(autumnValues.size(), 150u);
    EXPECT_EQ(autumnValues[13], 1u);
    EXPECT_EQ(autumnValues[19], 2u);

    // Without hours the series steps by 601 seconds.
    EXPECT_EQ(history.series(safari, at("2026-03-15T00:00:00Z"), at("2026-03-15T01:00:00Z"), BrokenCalendar()).size(), 6u);
}
