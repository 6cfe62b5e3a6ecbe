/*
 * Compares the texts that the Wording functions return with exact strings, in English and in
 * German. The tests mostly work from a table: a row holds a locale, the inputs and the wanted
 * text, and the loop sets that locale with a ScopedLocale before it calls the function. Checks
 * that stand outside such a scope expect English, so they come before the German scope that ends
 * several of the tests. The last test switches the whole wording from the Mac to the host
 * computer, gathers what is said and searches it for Mac names.
 */
#include "Pelloran/rules/model/OverviewWording.h"

#include "TestSupport/MacWording.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>

using namespace Pelloran;
namespace Wording = Pelloran::OverviewWording;
using DriveKit::LifeForecast;
using Confidence = DriveKit::LifeForecast::Confidence;

// Tables run in English (en_US) and German (de_DE); `nbsp` is the no-break
// space German writes between a number and its percent sign.
namespace {

// Written as an escape because in the source the character looks just like a plain space, and a
// row that mixed the two up would fail with two texts that seem the same.
const std::string nbsp = "\u00A0";

} // namespace

// The tier is weighed before the swap share: a failed drive with 80% swap is still told to back up
// first. For the other tiers swap becomes the headline from 25% on: 25 gives the swap tip, 24 the
// normal one. Among the normal tips the healthy rows end in "Nothing to do.", while the limited
// and warning rows stop after the share.
TEST(OverviewWording, TipByTierAndSwapShare)
{
    struct Case {
        const char* locale;
        Tier tier;
        std::int64_t swap;
        // Title, detail, button and a flag, in that order. The flag is true in the rows whose
        // button leads to swap and false in those that lead to the forecast. The detail brings its
        // own leading space, which is part of the compared text.
        Wording::Tip tip;
    };
    const Case cases[] = {
        {"en_US", Tier::failed, 80, {"Back up first.", " Everything else can wait.", "See forecast →", false}},
        {"en_US", Tier::failing, 0, {"Back up first.", " Everything else can wait.", "See forecast →", false}},
        {"en_US", Tier::limited, 10,
         {"Your writes look normal.", " Swap is 10% of what’s been written since startup.", "See forecast →", false}},
        {"en_US", Tier::healthy, 10,
         {"Your writes look normal.", " Swap is 10% of what’s been written since startup. Nothing to do.",
          "See forecast →", false}},
        {"en_US", Tier::warning, 25,
         {"Swap caused 25% of writes since startup.",
          " Your Mac is using the SSD as extra memory. Quitting apps you aren’t using cuts it.", "See swap →", true}},
        {"en_US", Tier::warning, 24,
         {"Your writes look normal.", " Swap is 24% of what’s been written since startup.", "See forecast →", false}},
        {"de_DE", Tier::failed, 80, {"Zuerst sichern.", " Alles andere kann warten.", "Prognose ansehen →", false}},
        {"de_DE", Tier::watch, 40,
         {std::string("Swap verursachte seit dem Start 40") + nbsp + "% der Schreibvorgänge.",
          " Ihr Mac nutzt die SSD als zusätzlichen Arbeitsspeicher. Wenn Sie nicht benötigte Apps beenden, sinkt dieser Anteil.",
          "Swap ansehen →", true}},
        {"de_DE", Tier::healthy, 3,
         {"Ihre Schreibvorgänge sehen normal aus.",
          std::string(" Swap macht 3") + nbsp + "% der seit dem Start geschriebenen Daten aus. Nichts zu tun.",
          "Prognose ansehen →", false}},
    };
    for (const Case& item : cases) {
        // Made inside the loop so that it ends with its row. Made once before the loop, it would
        // leave the rows of the other language to be read in the wrong one.
        const TestSupport::ScopedLocale locale(item.locale);
        // Whole tips are compared, so a wrong button or flag fails just as a wrong sentence does.
        // The swap share is in the message because many rows have the same locale.
        EXPECT_EQ(Wording::tip(item.tier, item.swap), item.tip) << item.locale << " " << item.swap;
    }
}

// Covers the two texts beside the activity chart's numbers: the link with its top speed, and the
// life that a past reading showed. Both must cope with a missing number, and both follow the
// locale, in the thousands separator as well as in the words.
TEST(OverviewWording, ActivityHeaderAndPastReadings)
{
    EXPECT_EQ(Wording::activityHeader("USB 10 Gb/s", 3000), "USB 10 Gb/s · up to ~3,000 MB/s");
    // Zero is treated like an absent speed: the header is the link alone, not "up to ~0 MB/s".
    EXPECT_EQ(Wording::activityHeader("USB 10 Gb/s", 0), "USB 10 Gb/s");
    EXPECT_EQ(Wording::activityHeader("USB 10 Gb/s", std::nullopt), "USB 10 Gb/s");
    // A link is the drive's own text: inserted as it is, never read as a format.
    EXPECT_EQ(Wording::activityHeader("Bridge %@ %lld", 500), "Bridge %@ %lld · up to ~500 MB/s");
    // The link must come through unchanged without a speed too, when nothing is added to it.
    EXPECT_EQ(Wording::activityHeader("Bridge %@", std::nullopt), "Bridge %@");

    struct Case {
        const char* locale;
        // A known percentage decides the text and the tier's word does not appear: 40 with
        // "limited" reads "40% life left". Without one, the tier is what is left to go by.
        std::optional<std::int64_t> lifeLeft;
        // A string rather than a Tier, so it can hold a word that names no tier. "critical",
        // "Healthy" and the empty string must give "not read", and so does "limited", although
        // that is a tier.
        const char* tier;
        std::string end;
    };
    const Case cases[] = {
        {"en_US", 91, "healthy", "91% life left"},
        {"en_US", 40, "limited", "40% life left"},
        {"en_US", std::nullopt, "watch", "Watch"},
        {"en_US", std::nullopt, "limited", "not read"},
        {"en_US", std::nullopt, "Healthy", "not read"}, // case matters
        {"en_US", std::nullopt, "", "not read"},
        {"de_DE", 91, "healthy", std::string("91") + nbsp + "% Lebensdauer übrig"},
        {"de_DE", std::nullopt, "failing", "Kritisch"},
        {"de_DE", std::nullopt, "critical", "nicht gelesen"},
    };
    for (const Case& item : cases) {
        const TestSupport::ScopedLocale locale(item.locale);
        EXPECT_EQ(Wording::pastReading(item.lifeLeft, item.tier), item.end) << item.locale << " " << item.tier;
    }
    // German holds from here to the end of the test, so further English checks belong above this
    // line.
    const TestSupport::ScopedLocale german("de_DE");
    EXPECT_EQ(Wording::activityHeader("USB 10 Gb/s", 3000), "USB 10 Gb/s · bis zu ~3.000 MB/s");
}

TEST(OverviewWording, ForecastHeadlinesInYearsAndMonths)
{
    // Converting NaN, an infinity or a double as large as 1e30 to an integer type is undefined in
    // C++, so such ends have to be brought into range before they can become whole years or
    // months.
    const double nan = std::nan("");
    const double infinity = std::numeric_limits<double>::infinity();
    struct Case {
        const char* locale;
        // Both in years, also where the headline speaks of months: 0.2 and 0.21 are 2.4 and 2.52
        // months, which round to 2 and 3. When the low end is under one month the high end is
        // rounded up instead: 0.03 to 0.1 is 0.36 to 1.2 months, hence "Under 2 months" and not
        // "Under a month".
        double low, high;
        const char* headline;
    };
    const Case cases[] = {
        {"en_US", 1.0, 1.49, "12–18 months"},
        {"en_US", 1.0, 1.5, "1–2 years"},
        {"en_US", 2.5, 2.9, "About 3 years"},
        {"en_US", 5.2, 8.6, "5–9 years"},
        {"en_US", 19.4, 30, "19–20+ years"},
        {"en_US", 19.5, 30, "20+ years"},
        {"en_US", 0.9, 3.0, "11–36 months"},
        {"en_US", 0.04, 0.08, "Under a month"},
        {"en_US", 0.03, 0.3, "Under 4 months"},
        {"en_US", 0.03, 0.1, "Under 2 months"},
        {"en_US", 0.1, 0.11, "About a month"},
        {"en_US", 0.2, 0.21, "2–3 months"},
        {"en_US", 0.5, 0.54, "About 6 months"},
        // Ends that are not numbers count as 0; endless ends are held at the top.
        {"en_US", nan, nan, "Under a month"},
        {"en_US", infinity, infinity, "20+ years"},
        {"en_US", 2, infinity, "2–20+ years"},
        {"en_US", 1e30, 1e31, "20+ years"},
        {"en_US", -infinity, 0.5, "Under 6 months"},
        {"de_DE", 2.5, 2.9, "Etwa 3 Jahre"},
        {"de_DE", 1.0, 1.5, "1–2 Jahre"},
        {"de_DE", 0.1, 0.11, "Etwa ein Monat"},
        {"de_DE", 0.03, 0.1, "Unter 2 Monaten"},
        {"de_DE", 19.5, 30, "20+ Jahre"},
    };
    for (const Case& item : cases) {
        const TestSupport::ScopedLocale locale(item.locale);
        EXPECT_EQ(Wording::forecastYears(item.low, item.high), item.headline)
            << item.locale << " " << item.low << "–" << item.high;
    }
    // forecastMonths takes its ends in months. The same 0.5 and 0.9 read as years would be 6 to
    // 10.8 months, so mixing up the two functions shows here.
    EXPECT_EQ(Wording::forecastMonths(0.5, 0.9), "Under a month");
    EXPECT_EQ(Wording::forecastMonths(3, 3.2), "About 3 months");
}

// The order of the cases matters. A forecast wins even at 99% life used. Without one, 100% or more
// says the endurance is past, also for a limited drive, as the row with 130 shows. Then a limited
// drive with no life figure is "Not available", and what remains lacks data: a limited drive at
// 40% or a healthy one without a figure.
TEST(OverviewWording, ForecastHeadlineWithoutAForecast)
{
    // The same ends as a row of the years table above, so a forecast's headline has to agree with
    // forecastYears.
    const LifeForecast forecast{5.2, 8.6, Confidence::high, false};
    struct Case {
        const char* locale;
        std::optional<LifeForecast> forecast;
        std::optional<std::int64_t> lifeUsed;
        Tier tier;
        const char* headline;
    };
    const Case cases[] = {
        {"en_US", forecast, 99, Tier::healthy, "5–9 years"},
        {"en_US", std::nullopt, std::nullopt, Tier::limited, "Not available"},
        {"en_US", std::nullopt, 40, Tier::limited, "Not enough data yet"},
        {"en_US", std::nullopt, std::nullopt, Tier::healthy, "Not enough data yet"},
        {"en_US", std::nullopt, 100, Tier::healthy, "Past its rated endurance"},
        {"en_US", std::nullopt, 130, Tier::limited, "Past its rated endurance"},
        {"de_DE", std::nullopt, std::nullopt, Tier::limited, "Nicht verfügbar"},
        {"de_DE", std::nullopt, 40, Tier::watch, "Noch nicht genug Daten"},
        {"de_DE", std::nullopt, 100, Tier::warning, "Nennlebensdauer überschritten"},
    };
    for (const Case& item : cases) {
        const TestSupport::ScopedLocale locale(item.locale);
        EXPECT_EQ(Wording::forecastHeadline(item.forecast, item.lifeUsed, item.tier), item.headline) << item.locale;
    }
    // The fixed texts follow the language in use.
    EXPECT_EQ(Wording::notEnoughData(), "Not enough data yet");
    EXPECT_EQ(Wording::pastEndurance(), "Past its rated endurance");
    EXPECT_EQ(Wording::ownWritesLabel(), "Pelloran (since it opened)");
    EXPECT_EQ(Wording::readingsNote(), "A reading is kept at most once an hour.");
    // Put after the English checks because it stays in force until the test ends.
    const TestSupport::ScopedLocale german("de_DE");
    EXPECT_EQ(Wording::ownWritesLabel(), "Pelloran (seit dem Öffnen)");
    EXPECT_EQ(Wording::readingsNote(), "Ein Messwert wird höchstens einmal pro Stunde gespeichert.");
}

// With a forecast, the line depends on how it was made. Without one, it gives the reason: no wear
// figure at all, endurance used up at 100, or, at 50, too little data so far. The wear figure is
// checked first, so 20 days of writes do not help a drive that reports no wear.
TEST(OverviewWording, WhatTheForecastRestsOn)
{
    // The three have the same range, so the line can differ only through the confidence and the
    // last flag. That flag alone separates this one from `early`, and it marks a life taken from a
    // typical rating instead of the drive's own wear.
    const LifeForecast prior{3, 6, Confidence::low, true};
    const LifeForecast early{3, 6, Confidence::low, false};
    const LifeForecast settled{3, 6, Confidence::medium, false};
    struct Case {
        const char* locale;
        std::optional<LifeForecast> forecast;
        // The days of writes behind the pace. With `settled` the number is named, or "your recent
        // writes" stands in when it is missing. With `prior` it adds a second sentence. With
        // `early` it changes nothing: 30 is passed and the line still speaks of lifetime averages.
        std::optional<std::int64_t> lifeUsed, writeDays;
        const char* line;
    };
    const Case cases[] = {
        {"en_US", prior, 0, 30,
         "Estimated from a typical rating for this capacity: the drive hasn’t reported any wear yet. The pace is from "
         "your last 30 days of writes."},
        {"en_US", prior, 0, std::nullopt,
         "Estimated from a typical rating for this capacity: the drive hasn’t reported any wear yet."},
        {"en_US", early, 4, 30, "Estimated from lifetime averages. It sharpens after two weeks of history."},
        {"en_US", settled, 4, 20, "Estimated from your last 20 days of writes."},
        {"en_US", settled, 4, std::nullopt, "Estimated from your recent writes."},
        {"en_US", std::nullopt, std::nullopt, 20, "This drive doesn’t report its wear, so there’s nothing to estimate from."},
        {"en_US", std::nullopt, 100, std::nullopt,
         "It has used all of its rated endurance. Many SSDs keep working well past it: keep your backups current."},
        {"en_US", std::nullopt, 50, std::nullopt,
         "Pelloran needs the drive’s lifetime writes and a day of power-on time to estimate it."},
        {"de_DE", settled, 4, 20, "Geschätzt anhand Ihrer Schreibvorgänge der letzten 20 Tage."},
        {"de_DE", early, 4, std::nullopt,
         "Geschätzt anhand der Durchschnittswerte über die gesamte Lebensdauer. Nach zwei Wochen Verlauf wird die Prognose genauer."},
    };
    for (const Case& item : cases) {
        const TestSupport::ScopedLocale locale(item.locale);
        EXPECT_EQ(Wording::forecastBasis(item.forecast, item.lifeUsed, item.writeDays), item.line) << item.locale;
    }
}

TEST(OverviewWording, ConfidenceGainAndWhatIf)
{
    {
        // The block ends the English scope before the German one starts, and lets both use the
        // same variable name.
        const TestSupport::ScopedLocale locale("en_US");
        EXPECT_EQ(Wording::confidence(Confidence::low), "Low confidence");
        EXPECT_EQ(Wording::confidenceLine(Confidence::medium, 40), "Medium confidence · 40 readings");
        // A gain switches from months to years at 1.5 years: 1.49 is 17.88 months, shown as 18,
        // and 1.5 rounds to 2 years. The least that is said is one month, so 0.03 (0.36 months),
        // zero and NaN all end there.
        const std::pair<double, const char*> gains[] = {
            {1.49, "+18 months"}, {1.5, "+2 years"}, {0.03, "+1 month"}, {0, "+1 month"},
            {std::nan(""), "+1 month"}, {3.6, "+4 years"},
        };
        for (const auto& [years, phrase] : gains) EXPECT_EQ(Wording::gain(years), phrase) << years;
        // A cut of zero or less means no change, and the 5 years passed with it are left out.
        EXPECT_EQ(Wording::whatIf(0, 5), "You keep writing like you do today.");
        EXPECT_EQ(Wording::whatIf(-3, 5), "You keep writing like you do today.");
        EXPECT_EQ(Wording::whatIf(20, 2.4), "If you write 20% less, you’d gain about 2 years.");
        // Here too a gain below 1.5 years is told in months: 0.5 × 12 = 6.
        EXPECT_EQ(Wording::whatIf(20, 0.5), "If you write 20% less, you’d gain about 6 months.");
        EXPECT_EQ(Wording::whatIf(10, 0.01), "If you write 10% less, you’d gain about 1 month.");
    }
    const TestSupport::ScopedLocale locale("de_DE");
    EXPECT_EQ(Wording::confidence(Confidence::high), "Hohe Zuverlässigkeit");
    EXPECT_EQ(Wording::confidenceLine(Confidence::medium, 40), "Mittlere Zuverlässigkeit · 40 Messwerte");
    // One reading takes the singular "Messwert", 40 take the plural, so the count has to choose
    // the word's form and not just fill in the number.
    EXPECT_EQ(Wording::confidenceLine(Confidence::low, 1), "Geringe Zuverlässigkeit · 1 Messwert");
    EXPECT_EQ(Wording::gain(0.03), "+1 Monat");
    EXPECT_EQ(Wording::gain(3.2), "+3 Jahre");
    EXPECT_EQ(Wording::whatIf(20, 2.4), std::string("Wenn Sie 20") + nbsp + "% weniger schreiben, gewinnen Sie etwa 2 Jahre.");
    EXPECT_EQ(Wording::whatIf(0, 2.4), "Sie schreiben weiter so viel wie heute.");
}

TEST(OverviewWording, LastCheckAndVolumes)
{
    using namespace std::chrono;
    // Passed in as the present moment, so the results do not depend on the clock. Noon UTC is
    // 14:00 in Berlin in summer, and 26 hours earlier is 12:00 there on the day before, which
    // gives "Yesterday". A moment 10 seconds ahead still counts as "Just now", as does one 89
    // seconds back.
    const Support::Date moment = *Support::parseIsoDate("2026-06-15T12:00:00Z");
    struct Case {
        const char* locale;
        std::optional<Support::Date> date;
        const char* said;
    };
    const Case cases[] = {
        {"en_US", std::nullopt, "—"},
        {"en_US", moment - seconds(89), "Just now"},
        {"en_US", moment + seconds(10), "Just now"},
        {"en_US", moment - minutes(5), "5 minutes ago"},
        {"en_US", moment - hours(26), "Yesterday"},
        {"de_DE", moment - seconds(30), "Gerade eben"},
        {"de_DE", moment - hours(3), "Vor 3 Stunden"},
        {"de_DE", std::nullopt, "—"},
    };
    for (const Case& item : cases) {
        const TestSupport::ScopedLocale locale(item.locale);
        EXPECT_EQ(Wording::lastCheck(item.date, moment, "Europe/Berlin"), item.said) << item.locale;
    }
    // The count is grouped in the manner of the locale, and the flag adds Time Machine after it.
    EXPECT_EQ(Wording::volumeCount(3, false), "3");
    EXPECT_EQ(Wording::volumeCount(1200, false), "1,200");
    EXPECT_EQ(Wording::volumeCount(2, true), "2 · Time Machine");
    const TestSupport::ScopedLocale german("de_DE");
    EXPECT_EQ(Wording::volumeCount(1200, false), "1.200");
}

// The swap share chooses first: 30 gets the advice on cutting swap, while 10 and 24 call it a
// small part. For a small share the pressure then picks the second sentence, and "so far" is added
// once the pressure is above normal.
TEST(OverviewWording, AdviceAndSwapAdvice)
{
    struct Case {
        const char* locale;
        std::int64_t swap;
        SystemStats::Pressure pressure;
        // The title of a swap advice ends in a space that counts in the comparison. The titles
        // that Wording::advice returns below have none.
        Wording::Advice advice;
    };
    const Case cases[] = {
        {"en_US", 30, SystemStats::Pressure::high,
         {"Swap is 30% of what your SSD has written since startup. ",
          "Quitting apps you aren’t using, or keeping fewer browser tabs and containers open, cuts it the most."}},
        {"en_US", 10, SystemStats::Pressure::normal,
         {"Swap is a small part of your writes. ", "Your Mac has enough memory for what you run. Nothing to do."}},
        {"en_US", 10, SystemStats::Pressure::elevated,
         {"Swap is a small part of your writes so far. ",
          "Memory is getting tight, so swap may grow. Quitting apps you aren’t using keeps it down."}},
        {"en_US", 24, SystemStats::Pressure::high,
         {"Swap is a small part of your writes so far. ",
          "Memory pressure is high, so your Mac is likely to swap more. Quit apps you aren’t using."}},
        {"de_DE", 10, SystemStats::Pressure::normal,
         {"Swap ist ein kleiner Teil Ihrer Schreibvorgänge. ",
          "Ihr Mac hat genug Arbeitsspeicher für das, was Sie ausführen. Nichts zu tun."}},
    };
    for (const Case& item : cases) {
        const TestSupport::ScopedLocale locale(item.locale);
        EXPECT_EQ(Wording::swapAdvice(item.swap, item.pressure), item.advice) << item.locale << " " << item.swap;
    }
    // The same split as in the tips: these two tiers put the backup first, and the swap share
    // plays no part.
    for (Tier tier : {Tier::failing, Tier::failed}) EXPECT_EQ(Wording::advice(tier).title, "Back up first");
    for (Tier tier : {Tier::healthy, Tier::watch, Tier::warning, Tier::limited}) {
        EXPECT_EQ(Wording::advice(tier).title, "Plan ahead");
    }
    EXPECT_EQ(Wording::smartTooltip(DriveKit::SMARTStatus::notSupported),
              "macOS doesn’t report a S.M.A.R.T. status for this drive.");
    EXPECT_EQ(Wording::smartTooltip(DriveKit::SMARTStatus::failing), "The drive’s own S.M.A.R.T. verdict, as macOS reads it.");
}

// On this Linux computer nothing the overview says names the Mac: swap and
// memory advice speak of this computer, the backup advice of no Mac tool.
TEST(OverviewWording, OnTheHostNothingNamesTheMac)
{
    // Covers the whole test, around both languages. The tests above expect the Mac wording, so
    // this scope must not reach them.
    const TestSupport::ScopedWording host(Support::Wording::host);
    for (const char* language : {"en_US", "de_DE"}) {
        const TestSupport::ScopedLocale locale(language);
        std::vector<std::string> said;
        // Goes through the list of tiers that DriveKit keeps, so a tier added there is tried
        // without a change here. A share of 40 is above the 25 at which the tip turns to swap, so
        // the tips that speak of the computer's memory are among the texts.
        for (Tier tier : DriveKit::allTiers) {
            const auto tip = Wording::tip(tier, 40);
            const auto advice = Wording::advice(tier);
            said.insert(said.end(), {tip.title, tip.detail, tip.button, advice.title, advice.text});
        }
        for (auto pressure : {SystemStats::Pressure::normal, SystemStats::Pressure::elevated, SystemStats::Pressure::high}) {
            // One share on the small side and one on the large, so that both kinds of swap advice
            // are gathered.
            for (std::int64_t swap : {10, 40}) {
                const auto advice = Wording::swapAdvice(swap, pressure);
                said.insert(said.end(), {advice.title, advice.text});
            }
        }
        for (auto status : {DriveKit::SMARTStatus::verified, DriveKit::SMARTStatus::notSupported}) {
            said.push_back(Wording::smartTooltip(status));
        }
        for (const auto& text : said) {
            EXPECT_FALSE(TestSupport::namesTheMac(text)) << language << ": " << text;
            // Activity Monitor is a macOS app whose name does not contain "Mac", so it is looked
            // for separately.
            EXPECT_EQ(text.find("Activity Monitor"), std::string::npos) << text;
        }
    }
    // The loop shows what is absent. These two checks fix what the host wording says in its place.
    const TestSupport::ScopedLocale english("en_US");
    EXPECT_EQ(Wording::swapAdvice(10, SystemStats::Pressure::normal).text,
              "This computer has enough memory for what you run. Nothing to do.");
    EXPECT_EQ(Wording::advice(Tier::failed).text,
              "Copy anything important to another drive or start a backup now. Then replace the drive: for a "
              "computer’s built-in SSD, contact its maker or a repair service.");
}
