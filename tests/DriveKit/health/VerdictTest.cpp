/*
 * Pins the numbers, order, hashing and translated texts of verdicts, and the stored names of
 * finding signals. The text checks switch the language that the lookups depend on, so each switch
 * has its own scope and the last test step sets the language to English again. The remaining
 * checks are tables compared in both directions, followed by input that must be rejected.
 */
#include "DriveKit/health/Finding.h"
#include "DriveKit/health/Verdict.h"

#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <unordered_set>

using namespace DriveKit;
using TestSupport::ScopedLocale;

TEST(Verdict, RawValuesAndOrder)
{
    // The position in this array is the raw value, from healthy at 0 to unknown at 5, so the order
    // of the entries matters to the loop below.
    const Verdict all[] = {Verdict::healthy, Verdict::watch, Verdict::warning,
                           Verdict::failing, Verdict::failed, Verdict::unknown};
    for (int raw = 0; raw <= 5; ++raw) {
        EXPECT_EQ(verdictFromRawValue(raw), all[raw]);
        EXPECT_EQ(verdictRawValue(all[raw]), raw);
    }
    // The values just outside the range and the two extremes must be rejected at full width. Cut
    // to 32 bits, the minimum would become 0 and read as healthy.
    for (const std::int64_t outside : {std::int64_t{-1}, std::int64_t{6}, std::numeric_limits<std::int64_t>::min(),
                                       std::numeric_limits<std::int64_t>::max()}) {
        EXPECT_EQ(verdictFromRawValue(outside), std::nullopt) << outside;
    }
    EXPECT_LT(Verdict::healthy, Verdict::watch);
    EXPECT_LT(Verdict::failing, Verdict::failed);
    // Unknown sorts above failed, so a plain maximum over several verdicts gives unknown even when
    // one of them is failed.
    EXPECT_GT(Verdict::unknown, Verdict::failed);
    EXPECT_LE(Verdict::warning, Verdict::warning);
    EXPECT_GE(Verdict::failed, Verdict::warning);
    // Six entries left in the set mean that no two verdicts compare equal and that the type works
    // as a hash key.
    const std::unordered_set<Verdict> set(std::begin(all), std::end(all));
    EXPECT_EQ(set.size(), 6u);
}

TEST(Verdict, TitlesAndSentences)
{
    // Only titles are compared word for word in German and Arabic; there is no column for
    // translated sentences.
    struct Case {
        Verdict verdict;
        const char* title;
        const char* sentence;
        const char* germanTitle;
        const char* arabicTitle;
    };
    const Case cases[] = {
        {Verdict::healthy, "Healthy", "This drive is healthy. Nothing to do.", "Gesund", "سليم"},
        {Verdict::watch, "Watch", "This drive is worth watching. Keep your backups current.", "Auffällig", "مراقبة"},
        {Verdict::warning, "Warning", "This drive needs care. Back it up and plan a replacement.", "Warnung", "تحذير"},
        {Verdict::failing, "Failing", "This drive is failing. Copy your data off it now.", "Kritisch", "متدهور"},
        {Verdict::failed, "Failed", "This drive has failed or is read-only. Copy what you can and replace it.",
         "Ausgefallen", "معطّل"},
        {Verdict::unknown, "Unknown", "Pelloran couldn't read this drive's health data.", "Unbekannt", "غير معروف"},
    };
    for (const auto& c : cases) {
        {
            // The inner braces destroy each locale object before the next one is made, so the
            // language settings never overlap within a pass.
            ScopedLocale english("en_US");
            EXPECT_EQ(verdictTitle(c.verdict), c.title);
            EXPECT_EQ(verdictSentence(c.verdict), c.sentence);
        }
        {
            ScopedLocale german("de_DE");
            EXPECT_EQ(verdictTitle(c.verdict), c.germanTitle);
            // A sentence without a German translation that fell back to the English text would
            // fail here.
            EXPECT_NE(verdictSentence(c.verdict), c.sentence);
        }
        ScopedLocale arabic("ar_EG");
        EXPECT_EQ(verdictTitle(c.verdict), c.arabicTitle);
    }
    // The dotted title keys give English in the C locale too.
    Support::Localization::setLanguage(std::nullopt);
    {
        // Both objects are destroyed at the closing brace, before the language is set again below.
        TestSupport::ScopedEnvironment all("LC_ALL", "C"), language("LANGUAGE", std::nullopt);
        EXPECT_EQ(verdictTitle(Verdict::watch), "Watch");
    }
    // The language setting outlives this test; without this line, tests that run later in the same
    // process would start without a chosen language.
    Support::Localization::setLanguage(std::string("en"));
}

TEST(FindingSignal, RawValues)
{
    using SignalKind = Finding::Signal;
    const std::pair<SignalKind, const char*> signals[] = {
        {SignalKind::life, "life"},       {SignalKind::spare, "spare"},       {SignalKind::errors, "errors"},
        {SignalKind::temp, "temp"},       {SignalKind::sectors, "sectors"},   {SignalKind::selfTest, "selfTest"},
        {SignalKind::drive, "drive"},     {SignalKind::connection, "connection"},
    };
    for (const auto& [signal, raw] : signals) {
        EXPECT_EQ(findingSignalRawValue(signal), raw);
        EXPECT_EQ(findingSignalFromRawValue(raw), signal);
    }
    EXPECT_EQ(findingSignalFromRawValue("SelfTest"), std::nullopt);
    EXPECT_EQ(findingSignalFromRawValue("selftest"), std::nullopt);
    EXPECT_EQ(findingSignalFromRawValue(""), std::nullopt);
    // The stored name is the short "temp", so the full word is as unknown as a wrong case.
    EXPECT_EQ(findingSignalFromRawValue("temperature"), std::nullopt);

    // A finding may have no signal, so readers have to test the optional before they use it.
    Finding finding{Verdict::watch, "message", std::nullopt};
    EXPECT_FALSE(finding.signal);
    finding.signal = SignalKind::temp;
    EXPECT_EQ(finding.signal, SignalKind::temp);
}
