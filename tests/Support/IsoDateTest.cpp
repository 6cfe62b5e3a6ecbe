/*
 * Checks the conversion between dates and ISO 8601 text in both directions. Expected dates are
 * built from plain Unix second counts, so formatting and parsing are each tested on their own
 * before the last test chains them. Formatting writes UTC in whole seconds; parsing also takes
 * fractions and zone offsets, and answers an empty optional for text it refuses.
 */
#include "Support/IsoDate.h"

#include <gtest/gtest.h>

using namespace Support;
using namespace std::chrono;

TEST(IsoDate, FormatsUTCInWholeSecondsWithZ)
{
    EXPECT_EQ(formatIsoDate(dateFromUnixSeconds(0)), "1970-01-01T00:00:00Z");
    EXPECT_EQ(formatIsoDate(dateFromUnixSeconds(1'765'000'000)), "2025-12-06T05:46:40Z");
    // The fraction is dropped, never rounded up into the next second.
    EXPECT_EQ(formatIsoDate(dateFromUnixSeconds(59) + milliseconds(999)), "1970-01-01T00:00:59Z");
    // One second before the epoch every field has to borrow, so the time becomes 23:59:59 on the
    // last day of 1969.
    EXPECT_EQ(formatIsoDate(dateFromUnixSeconds(-1)), "1969-12-31T23:59:59Z");
}

TEST(IsoDate, ParsesFractionsAndOffsets)
{
    struct Case {
        const char* text;
        std::int64_t seconds;
        std::int64_t extraMilliseconds;
    };
    // An offset is subtracted from the written time to reach UTC: 07:46:40 less +02:00 and
    // 00:16:40 less -05:30 both give 05:46:40.
    const Case cases[] = {
        {"2025-12-06T05:46:40Z", 1'765'000'000, 0},
        {"2025-12-06T05:46:40.250Z", 1'765'000'000, 250},
        {"2025-12-06T05:46:40.5Z", 1'765'000'000, 500},
        {"2025-12-06T07:46:40+02:00", 1'765'000'000, 0},
        {"2025-12-06T00:16:40-05:30", 1'765'000'000, 0},
        {"2024-02-29T00:00:00Z", 1'709'164'800, 0},
    };
    for (const auto& c : cases) {
        const auto parsed = parseIsoDate(c.text);
        ASSERT_TRUE(parsed.has_value()) << c.text;
        EXPECT_EQ(*parsed, dateFromUnixSeconds(c.seconds) + milliseconds(c.extraMilliseconds)) << c.text;
    }
}

TEST(IsoDate, RefusesMalformedAndImpossibleDates)
{
    const char* cases[] = {
        "",
        "2025-12-06",
        "2025-12-06T05:46:40",      // no zone
        "2025-12-06 05:46:40Z",     // space instead of T
        "2025-13-06T05:46:40Z",     // month 13
        "2023-02-29T00:00:00Z",     // not a leap year
        "2025-12-06T24:00:00Z",
        "2025-12-06T05:60:00Z",
        "2025-12-06T05:46:60Z",
        "2025-12-06T05:46:40.Z",    // empty fraction
        "2025-12-06T05:46:40Zjunk",
        "2025-12-06T05:46:40+0200", // offset without colon
        "2025-12-06T05:46:40+02",
        "+025-12-06T05:46:40Z",
        "２025-12-06T05:46:40Z",
        "9999-12-31T23:59:59Z",     // beyond what the clock can hold
        "0001-01-01T00:00:00Z",
    };
    for (const char* text : cases) EXPECT_FALSE(parseIsoDate(text).has_value()) << text;
}

TEST(IsoDate, RoundTripsWholeSeconds)
{
    // 951'782'400 is 2000-02-29, a leap day in a century year, and 4'102'444'799 is the last
    // second of 2099. Whole seconds are used because formatting would drop a fraction.
    for (std::int64_t seconds : {0LL, 951'782'400LL, 1'765'000'000LL, 4'102'444'799LL}) {
        const auto date = dateFromUnixSeconds(seconds);
        EXPECT_EQ(parseIsoDate(formatIsoDate(date)), date);
    }
}
