/*
 * Checks how a drive's remaining life is estimated, rounded, worded and stored. bootstrap() turns
 * wear, bytes written, hours and capacity into a low and a high number of years, or into nothing
 * when the facts are too thin. span() then rounds that pair to a kind with at most two whole
 * numbers, and the text functions word it in the current locale. Most tests skip the first step
 * and build the pair directly, so rounding and wording are pinned apart from the estimate. The
 * JSON tests close the circle: what is written must read back to an equal forecast, or to one
 * worded the same when its years weren't finite.
 */
#include "DriveKit/health/LifeForecast.h"

#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>
#include <unordered_set>

using namespace DriveKit;
using Kind = LifeForecast::Span::Kind;
using Span = LifeForecast::Span;
using TestSupport::ScopedLocale;

namespace {

// For tests where just the two years matter. Confidence and usesPrior get fixed values, so two
// forecasts made here are equal exactly when their years compare equal.
LifeForecast forecast(double low, double high)
{
    return LifeForecast{low, high, LifeForecast::Confidence::low, false};
}

constexpr double infinity = std::numeric_limits<double>::infinity();
// NaN makes each ordered comparison false, so it falls through range checks that look complete.
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();

} // namespace

TEST(LifeForecast, BootstrapFromMeasuredWear)
{
    // 8,760 hours are one year, in which 10 % was used. The remaining 90 % would then last 9
    // years.
    const auto measured = LifeForecast::bootstrap(10, 50'000'000'000'000, 8760, 1'000'000'000'000);
    ASSERT_TRUE(measured);
    // 9 years left at this rate, spread by 1 + 0.5 / 10.
    EXPECT_NEAR(measured->lowYears, 9 * 0.8 / 1.05, 1e-9);
    EXPECT_NEAR(measured->lowYears, 6.857, 0.001);
    // The low end is divided by the spread factor and the high end multiplied by it: 9 × 1.25 ×
    // 1.05 = 11.8125.
    EXPECT_NEAR(measured->highYears, 11.8125, 1e-9);
    EXPECT_EQ(measured->confidence, LifeForecast::Confidence::low);
    EXPECT_FALSE(measured->usesPrior);
    // Both ends are rounded to the nearest year: 6.857 becomes 7 and 11.8125 becomes 12.
    EXPECT_EQ(measured->span(), (Span{Kind::years, 7, 12}));

    // Much measured wear gives a narrow range: at 99 % the factor is barely above 1.
    const auto nearlyWorn = LifeForecast::bootstrap(99, 99'000'000'000'000, 8760, 1'000'000'000'000);
    ASSERT_TRUE(nearlyWorn);
    // Taking the ratio cancels the years and leaves the width of the range. The factor is squared
    // because it widens both ends. The ratio is about 1.58 here, against about 1.72 at 10 % used.
    EXPECT_NEAR(nearlyWorn->highYears / nearlyWorn->lowYears, 1.25 / 0.8 * std::pow(1 + 0.5 / 99, 2), 1e-9);
}

TEST(LifeForecast, BootstrapFromTheAssumedRating)
{
    // With 0 % used there is no wear to extrapolate, so the estimate rests on capacity. 2 TB in
    // 720 hours is about 24.33 TB a year. At that rate the expected ends of 13.15 and 46.23 years
    // stand for about 320 and 1,125 TB of writing.
    const auto prior = LifeForecast::bootstrap(0, 2'000'000'000'000, 720, 1'000'000'000'000);
    ASSERT_TRUE(prior);
    EXPECT_NEAR(prior->lowYears, 13.15, 0.005);
    EXPECT_NEAR(prior->highYears, 46.23, 0.005);
    EXPECT_TRUE(prior->usesPrior);
    // The high end is beyond 20 years, so it is left open and just the 13 is kept.
    EXPECT_EQ(prior->span(), (Span{Kind::yearsToTwentyPlus, 13}));

    // A capacity of 0 or below counts as one byte: a forecast near zero.
    for (const std::int64_t capacity : {std::int64_t{0}, std::int64_t{-5}, std::numeric_limits<std::int64_t>::min()}) {
        // Counting as one byte keeps the result positive, so a caller still gets a forecast with
        // the shortest span instead of none.
        const auto tiny = LifeForecast::bootstrap(0, 2'000'000'000'000, 720, capacity);
        ASSERT_TRUE(tiny) << capacity;
        EXPECT_GT(tiny->highYears, 0);
        EXPECT_LT(tiny->highYears, 1e-9);
        EXPECT_EQ(tiny->span().kind, Kind::underAMonth);
    }
}

TEST(LifeForecast, BootstrapGivesNothingWithoutTheFacts)
{
    // Together with 10 % used and 8,760 hours these values give a forecast, so each refusal below
    // comes from the one argument that was changed.
    const std::uint64_t written = 50'000'000'000'000;
    const std::int64_t capacity = 1'000'000'000'000;
    // One hour short of the minimum. The next line takes the limit from the constant, so the pair
    // also pins its value at 720.
    EXPECT_FALSE(LifeForecast::bootstrap(10, written, 719, capacity));
    EXPECT_TRUE(LifeForecast::bootstrap(10, written, LifeForecast::minimumPowerOnHours, capacity));
    // With nothing written there is no rate to project from.
    EXPECT_FALSE(LifeForecast::bootstrap(10, 0, 8760, capacity));
    // At 100 % or more no rated life is left to divide up, so there is no forecast rather than one
    // of zero years.
    EXPECT_FALSE(LifeForecast::bootstrap(100, written, 8760, capacity));
    EXPECT_FALSE(LifeForecast::bootstrap(255, written, 8760, capacity));
    EXPECT_FALSE(LifeForecast::bootstrap(std::numeric_limits<std::int64_t>::max(), written, 8760, capacity));
    EXPECT_TRUE(LifeForecast::bootstrap(99, written, 8760, capacity)); // one percent left
}

TEST(LifeForecast, BootstrapOfAbsurdCountersStaysFinite)
{
    constexpr auto most = std::numeric_limits<std::uint64_t>::max();
    // The rows push each counter to an end of its range. Subtracting the smallest signed value
    // from 100 would overflow in integers, and so would many products of these counts, so the
    // estimate can't be worked out in plain 64-bit arithmetic.
    const std::pair<std::int64_t, std::uint64_t> usedAndWritten[] = {
        {std::numeric_limits<std::int64_t>::min(), 1}, {-40, most}, {0, 1}, {1, most}, {99, 1},
    };
    for (const auto& [used, written] : usedAndWritten) {
        for (const std::uint64_t hours : {std::uint64_t{720}, most}) {
            // The largest capacity goes with both the shortest accepted running time and the
            // longest possible one, which gives the steepest and the flattest rates.
            const auto result = LifeForecast::bootstrap(used, written, hours, std::numeric_limits<std::int64_t>::max());
            ASSERT_TRUE(result) << used << " " << written << " " << hours;
            EXPECT_TRUE(std::isfinite(result->lowYears) && std::isfinite(result->highYears)) << used;
            // A low end of exactly zero would mean that the division had lost the value.
            EXPECT_GT(result->lowYears, 0) << used;
            EXPECT_FALSE(result->text().empty());
        }
    }
}

TEST(LifeForecast, SpanAtItsBoundaries)
{
    // A kind with one number keeps it in the span's low member. The rows leave out what a kind
    // doesn't use, so the defaults of Span are part of what is compared.
    struct Case {
        double low;
        double high;
        Span span;
    };
    // A low end under 1 year or a high end under 1.5 switches to months. If both ends round to the
    // same number, the span is "about": 0.25 and 0.26 years are 3 and 3.12 months, so 3. If the
    // low end rounds to 0 months, the span becomes "under" and the high end is rounded up: 0.04
    // and 0.2 years are 0.48 and 2.4 months, so under 3.
    const Case cases[] = {
        {0.09, 0.1, {Kind::aboutAMonth}},
        {0.25, 0.26, {Kind::aboutMonths, 3}},
        {0.04, 0.2, {Kind::underMonths, 3}},
        {0.0367, 0.0579, {Kind::underAMonth}},
        {0.0, 0.083, {Kind::underAMonth}},            // just under one month at the high end
        {0.0, 0.09, {Kind::underMonths, 2}},          // 1.08 months rounded up, but at least 2
        {0.02, 0.3, {Kind::underMonths, 4}},          // 3.6 months rounded up
        {1.0, 1.49, {Kind::months, 12, 18}},          // high end under 1.5 stays in months
        {0.99, 5, {Kind::months, 12, 60}},            // low end under a year stays in months
        {1.2, 1.6, {Kind::years, 1, 2}},
        {19.5, 19.6, {Kind::twentyPlusYears}},        // low end rounds to 20: 20+ whatever the high end
        {19.5, 100, {Kind::twentyPlusYears}},
        {19.49, 25, {Kind::yearsToTwentyPlus, 19}},
        {2.6, 3.4, {Kind::aboutYears, 3}},
        {2.4, 2.6, {Kind::years, 2, 3}},
        {1.4, 20, {Kind::yearsToTwentyPlus, 1}},
        {0.5, 0.5, {Kind::aboutMonths, 6}},
    };
    for (const auto& c : cases) {
        // The three members are compared one by one, so a failure shows which of them is off.
        const auto span = forecast(c.low, c.high).span();
        EXPECT_EQ(span.kind, c.span.kind) << c.low << "–" << c.high;
        EXPECT_EQ(span.low, c.span.low) << c.low << "–" << c.high;
        EXPECT_EQ(span.high, c.span.high) << c.low << "–" << c.high;
    }
}

TEST(LifeForecast, SpanEdgesThatTheRoundingDecides)
{
    // 1.0–1.5: low rounds to 1, high rounds to 2, so a range, not "about".
    EXPECT_EQ(forecast(1.0, 1.5).span(), (Span{Kind::years, 1, 2}));
    // 19.49–19.99: 19 and 20 differ, a range.
    EXPECT_EQ(forecast(19.49, 19.99).span(), (Span{Kind::years, 19, 20}));
}

TEST(LifeForecast, SpanOfYearsThatNoCounterCouldGive)
{
    // Month counts too large for 64 bits are held at this value, since converting such a double to
    // an integer would be undefined.
    constexpr auto most = std::numeric_limits<std::int64_t>::max();
    EXPECT_EQ(forecast(infinity, infinity).span().kind, Kind::twentyPlusYears);
    EXPECT_EQ(forecast(1e300, 1e301).span().kind, Kind::twentyPlusYears);
    EXPECT_EQ(forecast(5, infinity).span(), (Span{Kind::yearsToTwentyPlus, 5}));
    // NaN behaves like zero years, at the low end as well as the high end.
    EXPECT_EQ(forecast(notANumber, notANumber).span().kind, Kind::underAMonth);
    // The low end counts as 0 months, so the high end alone is worded: 3 years are 36 months.
    EXPECT_EQ(forecast(notANumber, 3).span(), (Span{Kind::underMonths, 36}));
    EXPECT_EQ(forecast(-infinity, infinity).span(), (Span{Kind::underMonths, most}));
    EXPECT_EQ(forecast(0.5, 1e300).span(), (Span{Kind::months, 6, most}));
    // The ends are the wrong way round. A high end of 1 year selects months, and the larger low
    // end then stands for both, so the result is "about" and not a range running backwards.
    EXPECT_EQ(forecast(1e300, 1).span(), (Span{Kind::aboutMonths, most}));
    EXPECT_EQ(forecast(-3, -1).span().kind, Kind::underAMonth);
    // Each odd low end meets each odd high end, 36 pairs in all. No exact words are expected here,
    // just that each of the four functions says something.
    for (const double low : {notANumber, -infinity, -1.0, 0.0, 1e18, infinity}) {
        for (const double high : {notANumber, -infinity, 0.0, 1.0, 1e18, infinity}) {
            const auto odd = forecast(low, high);
            EXPECT_FALSE(odd.text().empty());
            EXPECT_FALSE(odd.headline().empty());
            EXPECT_FALSE(odd.leftPhrase().empty());
            EXPECT_FALSE(odd.leftSentence().empty());
        }
    }
    ScopedLocale english("en_US");
    // The held month count is printed in full, with its digits grouped.
    EXPECT_EQ(forecast(0.5, 1e300).text(), "6–9,223,372,036,854,775,807 months");
}

TEST(LifeForecast, WordedFormsInEnglish)
{
    ScopedLocale english("en_US");
    struct Case {
        // The pair is followed by the four forms it is worded in. They are listed separately
        // because none can be built from another by adding a fixed word.
        LifeForecast forecast;
        const char* text;
        const char* headline;
        const char* leftPhrase;
        const char* leftSentence;
    };
    // The headline is the text with a capital where it starts with a letter. The open span is the
    // exception to the pattern: it is "20+ years" on its own, but "more than 20 years" once "left"
    // follows.
    const Case cases[] = {
        {forecast(5.2, 8.9), "5–9 years", "5–9 years", "5–9 years left", "5–9 years left at your current usage."},
        {forecast(3.6, 4.4), "about 4 years", "About 4 years", "about 4 years left",
         "About 4 years left at your current usage."},
        {forecast(12.3, 31), "12–20+ years", "12–20+ years", "12–20+ years left",
         "12–20+ years left at your current usage."},
        {forecast(7.0 / 12, 2), "7–24 months", "7–24 months", "7–24 months left",
         "7–24 months left at your current usage."},
        {forecast(0.25, 0.26), "about 3 months", "About 3 months", "about 3 months left",
         "About 3 months left at your current usage."},
        {forecast(0.04, 0.2), "under 3 months", "Under 3 months", "under 3 months left",
         "Under 3 months left at your current usage."},
        {forecast(25, 80), "20+ years", "20+ years", "more than 20 years left",
         "More than 20 years left at your current usage."},
        {forecast(0.09, 0.1), "about a month", "About a month", "about a month left",
         "About a month left at your current usage."},
        {forecast(0.01, 0.05), "under a month", "Under a month", "under a month left",
         "Under a month left at your current usage."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.forecast.text(), c.text);
        EXPECT_EQ(c.forecast.headline(), c.headline);
        EXPECT_EQ(c.forecast.leftPhrase(), c.leftPhrase);
        EXPECT_EQ(c.forecast.leftSentence(), c.leftSentence);
    }
    // Months in the thousands are grouped as the locale groups integers.
    EXPECT_EQ(forecast(0.5, 1000).text(), "6–12,000 months");
}

TEST(LifeForecast, WordedFormsInArabicFollowEveryPluralForm)
{
    ScopedLocale arabic("ar_EG");
    // about N years: zero/one/two forms drop or change the noun, 3–10 take the
    // plural, 11–99 the singular accusative.
    EXPECT_EQ(forecast(1.6, 2.4).text(), "حوالي سنتين");                 // 2: dual, no numeral
    EXPECT_EQ(forecast(2.6, 3.4).text(), "حوالي ٣ سنوات");               // 3–10
    // 10.4 and 9.6 both round to 10, the last number that takes the plural. Arabic has no
    // capitals, so the headline reads like the text.
    EXPECT_EQ(forecast(9.6, 10.4).headline(), "حوالي ١٠ سنوات");
    EXPECT_EQ(forecast(10.6, 11.4).text(), "حوالي ١١ سنةً");              // 11–99
    EXPECT_EQ(forecast(0.16, 0.17).text(), "حوالي شهرين");               // 2 months: dual
    // 0.4 and 0.42 years are 4.8 and 5.04 months. Both round to 5, which puts the month noun in
    // the plural.
    EXPECT_EQ(forecast(0.4, 0.42).text(), "حوالي ٥ أشهر");
    // Ranges agree with their high end.
    EXPECT_EQ(forecast(5.2, 8.9).text(), "٥–٩ سنوات");
    // The high end is 24 and takes the 11–99 form, although the low end of 7 alone would take the
    // plural. With 9 as the high end, the next line goes back to the plural.
    EXPECT_EQ(forecast(7.0 / 12, 2).text(), "٧–٢٤ شهرًا");
    EXPECT_EQ(forecast(7.0 / 12, 0.75).text(), "٧–٩ أشهر");
    // In a range the 2 keeps its numeral, so the dual word used for "about 2 years" can't appear
    // here.
    EXPECT_EQ(forecast(1.2, 1.6).text(), "١–٢ سنة");
    // 20 or more takes the 11–99 form.
    EXPECT_EQ(forecast(12.3, 31).text(), "١٢–٢٠+ سنةً");
    EXPECT_EQ(forecast(25, 80).text(), "٢٠+ سنةً");
    EXPECT_EQ(forecast(25, 80).leftPhrase(), "المتبقي أكثر من ٢٠ سنةً");
    EXPECT_EQ(forecast(0.04, 0.2).text(), "أقل من ٣ أشهر");
    // 0.12 years are 1.44 months, rounded up to 2. After "under" the dual again replaces the
    // numeral.
    EXPECT_EQ(forecast(0.04, 0.12).text(), "أقل من شهرين");
    EXPECT_EQ(forecast(0.09, 0.1).text(), "حوالي شهر");
    // The sentence has its own verb at the front, so it can't be put together from leftPhrase().
    EXPECT_EQ(forecast(0.01, 0.05).leftSentence(), "يتبقى أقل من شهر بمعدل استخدامك الحالي.");
    EXPECT_EQ(forecast(5.2, 8.9).leftSentence(), "يتبقى ٥–٩ سنوات بمعدل استخدامك الحالي.");
    EXPECT_EQ(forecast(2.6, 3.4).leftPhrase(), "المتبقي حوالي ٣ سنوات");
}

TEST(LifeForecast, WordedFormsInGerman)
{
    // German changes the noun after "unter": "Monaten" there, but "Monate" in a plain range. A
    // shared word for months would get one of them wrong.
    ScopedLocale german("de_DE");
    EXPECT_EQ(forecast(5.2, 8.9).text(), "5–9 Jahre");
    EXPECT_EQ(forecast(0.04, 0.2).headline(), "Unter 3 Monaten");
    EXPECT_EQ(forecast(25, 80).leftPhrase(), "noch mehr als 20 Jahre");
    // The usage comes first and the span lands in the middle, so the sentence has to be translated
    // as a whole and the span can't carry a capital.
    EXPECT_EQ(forecast(0.09, 0.1).leftSentence(), "Bei Ihrer aktuellen Nutzung noch etwa ein Monat.");
    EXPECT_EQ(forecast(0.5, 1000).text(), "6–12.000 Monate");
}

TEST(LifeForecast, WordsFollowALanguageChangeAtTheNextRequest)
{
    // One object is worded twice. It holds numbers and no text, so a forecast made before a
    // language change needs no rebuilding.
    const auto range = forecast(5.2, 8.9);
    {
        ScopedLocale english("en_US");
        EXPECT_EQ(range.text(), "5–9 years");
    }
    {
        ScopedLocale german("de_DE");
        EXPECT_EQ(range.text(), "5–9 Jahre");
    }
}

TEST(LifeForecast, JsonRoundTripAndStrictReading)
{
    // The long fraction shows that the years aren't rounded when stored. Medium confidence and a
    // set flag differ from what the helper uses, so a field left at a default would be noticed.
    const LifeForecast stored{6.857142857142857, 11.8125, LifeForecast::Confidence::medium, true};
    const auto json = stored.toJson();
    // Compared as parsed JSON, so the order of keys and the spacing don't matter.
    EXPECT_EQ(json, nlohmann::json::parse(
                        R"({"lowYears": 6.857142857142857, "highYears": 11.8125, "confidence": "medium", "usesPrior": true})"));
    // Going through dump() and parse() checks the text form too, where a double could lose digits.
    const auto again = LifeForecast::fromJson(nlohmann::json::parse(json.dump()));
    ASSERT_TRUE(again.ok()) << again.error();
    EXPECT_EQ(again.value(), stored);
    EXPECT_EQ(std::hash<LifeForecast>{}(again.value()), std::hash<LifeForecast>{}(stored));

    // Whole numbers are accepted as years and an unknown key is ignored, so data with additional
    // fields can still be read.
    const auto whole = LifeForecast::fromJson(
        nlohmann::json::parse(R"({"lowYears": 7, "highYears": 12, "confidence": "high", "usesPrior": false, "extra": 1})"));
    ASSERT_TRUE(whole.ok()) << whole.error();
    EXPECT_EQ(whole.value(), (LifeForecast{7, 12, LifeForecast::Confidence::high, false}));

    // Reading doesn't convert or fill in: a missing key, a name in another case, a number in
    // quotes, null, and 1 in place of a boolean are each refused. The array has the right values
    // but no keys.
    const char* refused[] = {
        R"({"lowYears": 7, "highYears": 12, "confidence": "low"})",
        R"({"lowYears": 7, "highYears": 12, "confidence": "Low", "usesPrior": false})",
        R"({"lowYears": 7, "highYears": 12, "confidence": "certain", "usesPrior": false})",
        R"({"lowYears": 7, "highYears": 12, "confidence": 0, "usesPrior": false})",
        R"({"lowYears": "7", "highYears": 12, "confidence": "low", "usesPrior": false})",
        R"({"lowYears": null, "highYears": 12, "confidence": "low", "usesPrior": false})",
        R"({"highYears": 12, "confidence": "low", "usesPrior": false})",
        R"({"lowYears": 7, "highYears": 12, "confidence": "low", "usesPrior": 1})",
        R"([7, 12, "low", false])",
    };
    for (const char* text : refused) EXPECT_FALSE(LifeForecast::fromJson(nlohmann::json::parse(text)).ok()) << text;
    // Years that could not be written back are refused too.
    for (const double years : {infinity, -infinity, notANumber}) {
        // The object is built in memory because JSON text has no way to write infinity or NaN.
        const nlohmann::json odd{{"lowYears", years}, {"highYears", 12}, {"confidence", "low"}, {"usesPrior", false}};
        EXPECT_FALSE(LifeForecast::fromJson(odd).ok()) << years;
    }
    // ...so a forecast holding such years is written as finite ones that read
    // back and are worded the same.
    for (const double years : {infinity, -infinity, notANumber}) {
        const LifeForecast odd{years, infinity, LifeForecast::Confidence::low, false};
        // The JSON library dumps a non-finite number as null, which fromJson() refuses. toJson()
        // must therefore swap in finite years before the dump.
        const auto back = LifeForecast::fromJson(nlohmann::json::parse(odd.toJson().dump()));
        ASSERT_TRUE(back.ok()) << years << ": " << back.error();
        // The words are compared and not the objects, since the years themselves have changed.
        EXPECT_EQ(back.value().text(), odd.text()) << years;
    }
}

TEST(LifeForecast, EqualityAndConfidenceNames)
{
    EXPECT_EQ(forecast(1, 2), forecast(1, 2));
    // Equality covers confidence and origin as well, not just the years.
    EXPECT_NE(forecast(1, 2), (LifeForecast{1, 2, LifeForecast::Confidence::low, true}));
    EXPECT_NE(forecast(1, 2), (LifeForecast{1, 2, LifeForecast::Confidence::high, false}));
    EXPECT_EQ(forecast(0.0, 1), forecast(-0.0, 1));
    // 0.0 and -0.0 compare equal but differ in their bits. A hash over the raw bits would break
    // the rule that equal keys have equal hashes, and a set could then hold both.
    EXPECT_EQ(std::hash<LifeForecast>{}(forecast(0.0, 1)), std::hash<LifeForecast>{}(forecast(-0.0, 1)));
    const std::unordered_set<LifeForecast> set{forecast(1, 2), forecast(1, 2), forecast(2, 3)};
    EXPECT_EQ(set.size(), 2u);

    for (const auto confidence :
         {LifeForecast::Confidence::low, LifeForecast::Confidence::medium, LifeForecast::Confidence::high}) {
        // Going to the name and back must give the same value, so the two functions can't drift
        // apart.
        EXPECT_EQ(forecastConfidenceFromRawValue(forecastConfidenceRawValue(confidence)), confidence);
    }
    EXPECT_EQ(forecastConfidenceRawValue(LifeForecast::Confidence::medium), "medium");
    // Names are matched exactly. Another case or an empty name gives no value and no fallback to
    // low.
    EXPECT_EQ(forecastConfidenceFromRawValue("HIGH"), std::nullopt);
    EXPECT_EQ(forecastConfidenceFromRawValue(""), std::nullopt);
}
