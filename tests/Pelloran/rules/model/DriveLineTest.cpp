/*
 * Fixes the exact sentences shown about a drive: what was found, the wear, the forecast and the
 * closing advice. driveLine chooses the parts by tier, forecastSentence and lifeLeftLine word
 * single statements, and joinSentences puts sentences together. Expectations are whole strings, so
 * a change of wording or spacing fails here.
 */
#include "Pelloran/rules/model/DriveLine.h"

#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

using namespace Pelloran;
using DriveKit::Finding;
using DriveKit::LifeForecast;
using DriveKit::Verdict;

namespace {

Finding finding(Verdict verdict, std::string message) { return Finding{verdict, std::move(message), std::nullopt}; }

LifeForecast forecast(double low, double high) { return LifeForecast{low, high, LifeForecast::Confidence::medium, false}; }

} // namespace

TEST(DriveLine, ComposesWhatWasFoundWearAndForecast)
{
    const auto fourYears = forecast(3.6, 4.4);
    // Taken from the function itself, so the table checks only where the sentence goes; its
    // wording has its own test below.
    const std::string fourYearsSentence = forecastSentence(fourYears);
    struct Case {
        const char* name;
        Tier tier;
        std::optional<std::int64_t> lifeUsed;
        std::optional<LifeForecast> forecast;
        std::vector<Finding> findings;
        std::string expected;
    };
    // A finding that matches the tier displaces wear and forecast: the first case has 12% used and
    // a forecast, yet shows neither. Among findings the worst wins, and the first of equals. A
    // healthy tier ignores even a watch finding. Without a notable finding the wear stands alone,
    // with no advice added, and it is not capped at 100%.
    const std::vector<Case> cases{
        {"watch with a watch finding", Tier::watch, 12, fourYears, {finding(Verdict::watch, "Spare is shrinking (85%).")},
         "Spare is shrinking (85%). Keep your backups current."},
        {"failing: the worst finding alone", Tier::failing, std::nullopt, std::nullopt,
         {finding(Verdict::watch, "Warm."), finding(Verdict::failing, "Unreadable sectors found.")},
         "Unreadable sectors found."},
        {"two warnings: the first", Tier::warning, 50, std::nullopt,
         {finding(Verdict::warning, "First."), finding(Verdict::warning, "Second.")}, "First."},
        {"healthy: wear, forecast, nothing to do", Tier::healthy, 9, fourYears, {finding(Verdict::watch, "Ignored.")},
         "It has used 9% of its rated life. " + fourYearsSentence + " Nothing to do."},
        {"healthy with nothing known", Tier::healthy, std::nullopt, std::nullopt, {}, "Nothing to do."},
        {"limited: the first unknown finding", Tier::limited, std::nullopt, std::nullopt,
         {finding(Verdict::unknown, "No attributes."), finding(Verdict::unknown, "No log.")}, "No attributes."},
        {"limited with nothing at all", Tier::limited, std::nullopt, std::nullopt, {},
         "Pelloran couldn't read this drive's health data."},
        {"watch without a notable finding", Tier::watch, 75, std::nullopt, {finding(Verdict::healthy, "Fine.")},
         "It has used 75% of its rated life."},
        {"past its rated life", Tier::warning, 120, std::nullopt, {}, "It has used 120% of its rated life."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(driveLine(c.tier, c.lifeUsed, c.forecast, c.findings), c.expected) << c.name;
    }
}

TEST(DriveLine, LifeLeftLine)
{
    EXPECT_EQ(lifeLeftLine(91, true), "It has 91% of its rated life left. Nothing to do.");
    EXPECT_EQ(lifeLeftLine(91, false), "It has 91% of its rated life left.");
    EXPECT_EQ(lifeLeftLine(std::nullopt, true), "Nothing to do.");
    // With nothing to say the result is empty, not a stray space or full stop.
    EXPECT_EQ(lifeLeftLine(std::nullopt, false), "");
}

TEST(DriveLine, ForecastSentenceBeginsWithACapital)
{
    // Both ends come out as 4 in whole years, so one number replaces the range; 5.2 and 8.9 stay
    // apart as 5 and 9. With the low end at 25, the upper end of 80 is not mentioned at all.
    EXPECT_EQ(forecastSentence(forecast(3.6, 4.4)), "About 4 years left at your current usage.");
    EXPECT_EQ(forecastSentence(forecast(5.2, 8.9)), "5\u20139 years left at your current usage.");
    EXPECT_EQ(forecastSentence(forecast(25, 80)), "More than 20 years left at your current usage.");
}

TEST(DriveLine, JoinSentencesDropsAbsentAndEmptyOnes)
{
    EXPECT_EQ(joinSentences({std::nullopt, std::string("One."), std::string(), std::string("Two.")}), "One. Two.");
    // The ideographic full stop U+3002 takes no space after it, while "One." above does.
    EXPECT_EQ(joinSentences({std::string("\u3002\u7D42\u308F\u308A\u3002"), std::string("Next.")}),
              "\u3002\u7D42\u308F\u308A\u3002Next.");
}
