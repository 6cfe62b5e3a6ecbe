/*
 * Checks the short facts about a drive's history and the text of its table of latest readings.
 * Both tests format with an explicit en_US style in UTC and also pin the process locale, so dates,
 * grouping and units come out the same on every machine. Readings are placed relative to the
 * shared now, which falls on 10 October 2024 in the expected dates.
 */
#include "Pelloran/rules/trends/HistoryFacts.h"
#include "TestSupport/TestSupport.h"
#include "TrendSamples.h"

#include <gtest/gtest.h>

using namespace Pelloran;
using namespace TrendSamples;

TEST(HistoryFacts, Facts)
{
    const TestSupport::ScopedLocale american("en_US");
    const TimeStyle style{Support::Locale{"en_US"}, std::string("Etc/UTC")};
    struct Case {
        const char* name;
        std::vector<Reading> rows;
        std::optional<std::int64_t> current;
        std::string since;
        std::string count;
        std::string hottest;
    };
    std::vector<Reading> many;
    // 1,300 hours are 54 days and 4 hours, which puts the first reading on 17 August. The count is
    // above 999 so that the grouping comma shows.
    for (int hour = 1300; hour > 0; --hour) many.push_back(R(hoursAgo(hour)));
    // The current temperature is only a fallback for when no stored reading has one, which is why
    // 38 wins over 52. Among stored readings the highest wins, wherever it stands in the list.
    const std::vector<Case> cases{
        {"no readings, no current temperature", {}, std::nullopt, "Today", "0", "—"},
        {"no readings: the current temperature", {}, 44, "Today", "0", "44\u00A0\u00B0C"},
        {"readings without temperatures: the current one", {R(daysAgo(3)), R(hoursAgo(1))}, 44, "Oct 7, 2024", "2", "44\u00A0\u00B0C"},
        {"a reading's temperature wins over a hotter current one", {R(daysAgo(3)).temp(38), R(hoursAgo(1))}, 52,
         "Oct 7, 2024", "2", "38\u00A0\u00B0C"},
        {"the first stored reading, not the earliest date", {R(daysAgo(1)).temp(30), R(daysAgo(5)).temp(41)}, std::nullopt,
         "Oct 9, 2024", "2", "41\u00A0\u00B0C"},
        {"grouped count", many, std::nullopt, "Aug 17, 2024", "1,300", "—"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(HistoryFacts::recordingSince(c.rows, style), c.since) << c.name;
        EXPECT_EQ(HistoryFacts::readingCount(c.rows.size()), c.count) << c.name;
        EXPECT_EQ(HistoryFacts::hottest(c.rows, c.current), c.hottest) << c.name;
    }
}

TEST(HistoryFacts, TableOfTheLatestReadings)
{
    const TestSupport::ScopedLocale american("en_US");
    const TimeStyle style{Support::Locale{"en_US"}, std::string("Etc/UTC")};
    std::vector<Reading> rows;
    // Thirteen readings, oldest first, are one more than the table holds, so the one from 13 hours
    // ago must drop out.
    for (int hour = 13; hour >= 1; --hour) rows.push_back(R(hoursAgo(hour)).temp(30 + hour));
    const auto latest = HistoryFacts::latestRows(rows);
    ASSERT_EQ(latest.size(), 12u);
    EXPECT_EQ(latest.front().date, hoursAgo(1)); // the newest at the top
    EXPECT_EQ(latest.back().date, hoursAgo(12));
    EXPECT_EQ(HistoryFacts::latestRows({R(hoursAgo(2)), R(hoursAgo(1))}).size(), 2u);

    struct Case {
        const char* name;
        Reading reading;
        HistoryFacts::RowTexts texts;
    };
    // The expected texts contain a narrow no-break space before AM and PM and a no-break space
    // before the degree sign; ordinary spaces would not match.
    const std::vector<Case> cases{
        {"every cell", R(at("2024-10-08T14:05:00Z"), "watch").lifeLeft(97).temp(41),
         {"Oct 8, 2024, 2:05\u202fPM", "Watch", "97%", "41\u00A0\u00B0C"}},
        {"missing values", R(at("2024-10-08T09:00:00Z")), {"Oct 8, 2024, 9:00\u202fAM", "Healthy", "—", "—"}},
        {"a status no tier names reads as Limited", R(at("2024-10-08T09:00:00Z"), "unknown"),
         {"Oct 8, 2024, 9:00\u202fAM", "Limited", "—", "—"}},
    };
    for (const auto& c : cases) EXPECT_EQ(HistoryFacts::rowTexts(c.reading, style), c.texts) << c.name;
}
