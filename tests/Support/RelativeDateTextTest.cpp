#include "Support/RelativeDateText.h"

#include <gtest/gtest.h>

#include <chrono>

using namespace Support;

namespace {

// Noon on 15 June 2026 in UTC (14:00 in Berlin).
const Date noon = *parseIsoDate("2026-06-15T12:00:00Z");

} // namespace

TEST(RelativeDateText, SaysTheLargestUnitThatMovedInTheLocalesWords)
{
    using namespace std::chrono;
    struct Case {
        Date date;
        const char* locale;
        const char* said;
    };
    const Case cases[] = {
        {noon - seconds(90), "en_US", "1 minute ago"},
        {noon - minutes(5), "en_US", "5 minutes ago"},
        {noon - hours(3), "en_US", "3 hours ago"},
        {noon - hours(26), "en_US", "Yesterday"},
        {noon - days(3), "en_US", "3 days ago"},
        {noon - days(8), "en_US", "Last week"},
        {noon - days(20), "en_US", "2 weeks ago"},
        {noon - days(40), "en_US", "Last month"},
        {noon - days(400), "en_US", "Last year"},
        {noon - days(1200), "en_US", "3 years ago"},
        {noon + hours(2), "en_US", "In 2 hours"},
        {noon + hours(25), "en_US", "Tomorrow"},
        {noon, "en_US", "Now"},
        {noon - minutes(5), "de_DE", "Vor 5 Minuten"},
        {noon - hours(26), "de_DE", "Gestern"},
        {noon - days(8), "de_DE", "Letzte Woche"},
        // Japanese writes a count against its unit, with no space between.
        {noon - minutes(8), "ja_JP", "8分前"},
        {noon - hours(3), "ja_JP", "3時間前"},
        {noon - days(3), "ja_DE", "3日前"},
        {noon + hours(2), "ja_JP", "2時間後"},
        {noon - days(1200), "ja_JP", "3年前"},
        {noon - minutes(8), "zh_Hans_CN", "8分钟前"},
        // Korean spaces its words, and keeps the locale's space.
        {noon - minutes(8), "ko_KR", "8분 전"},
    };
    for (const Case& item : cases) {
        EXPECT_EQ(RelativeDateText::named(item.date, noon, Locale{item.locale}, "Europe/Berlin"), item.said)
            << formatIsoDate(item.date) << " " << item.locale;
    }
}

TEST(RelativeDateText, DaysFollowTheZonesCalendarAndAnUnknownZoneIsThisComputers)
{
    using namespace std::chrono;
    // 23 hours back is still "hours"; only whole days elapsed count as days.
    EXPECT_EQ(RelativeDateText::named(noon - hours(23), noon, Locale::english(), "Asia/Kolkata"), "23 hours ago");
    // Across the spring clock change in Berlin (29 March 2026) one day is 23 hours long.
    const Date afterChange = *parseIsoDate("2026-03-29T12:00:00Z");
    EXPECT_EQ(RelativeDateText::named(afterChange - hours(23), afterChange, Locale::english(), "Europe/Berlin"),
              "Yesterday");
    EXPECT_EQ(RelativeDateText::named(afterChange - hours(23), afterChange, Locale::english(), "Etc/UTC"),
              "23 hours ago");
    // A zone ICU does not know falls back to this computer's; the words still come.
    EXPECT_EQ(RelativeDateText::named(noon - minutes(5), noon, Locale::english(), "Nowhere/Atlantis"), "5 minutes ago");
}

TEST(RelativeDateText, InsideASentenceOnlyWhatTheLocaleAlwaysCapitalisesIsCapitalised)
{
    using namespace std::chrono;
    struct Case {
        Date date;
        const char* locale;
        const char* said;
    };
    const Case cases[] = {
        {noon - hours(26), "en_US", "yesterday"},
        {noon - days(8), "en_US", "last week"},
        {noon, "en_US", "now"},
        {noon - hours(3), "en_US", "3 hours ago"},
        {noon - minutes(5), "de_DE", "vor 5 Minuten"},
    };
    for (const Case& item : cases) {
        EXPECT_EQ(RelativeDateText::namedInSentence(item.date, noon, Locale{item.locale}, "Europe/Berlin"), item.said)
            << formatIsoDate(item.date) << " " << item.locale;
    }
}
