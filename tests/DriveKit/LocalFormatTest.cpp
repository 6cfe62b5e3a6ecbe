/*
 * Checks the formatting of numbers, joined sentences and text that must stay on one line. Numbers
 * are compared in English and German, whose separators and percent spacing differ. The
 * line-keeping helpers insert invisible characters, so most expectations spell out the exact code
 * points, and the test for names also asks ICU's line breaker whether a break remains.
 */
#include "DriveKit/text/LocalFormat.h"

#include <gtest/gtest.h>

#include <unicode/brkiter.h>
#include <unicode/unistr.h>

#include <memory>
#include <string>
#include <utility>

using namespace DriveKit;
using Support::Locale;

namespace {
const Locale us = Locale::english();
const Locale de{"de_DE"};
} // namespace

TEST(LocalFormat, NumbersInEnglishAndGerman)
{
    struct Case {
        std::string english;
        std::string german;
        // A callable per row lets signed, unsigned and floating-point arguments share one table
        // and run under both locales.
        std::function<std::string(const Locale&)> format;
    };
    // The lowest signed value has no positive counterpart and the highest unsigned one does not
    // fit a signed type, so both catch a careless conversion. Decimals keep the requested places
    // (3.0 stays 3.0), and halves go to the even neighbour: 2.5 gives 2, 3.5 gives 4.
    const Case cases[] = {
        {"0", "0", [](const Locale& l) { return LocalFormat::count(0, l); }},
        {"1,234,567", "1.234.567", [](const Locale& l) { return LocalFormat::count(1234567, l); }},
        {"-9,223,372,036,854,775,808", "-9.223.372.036.854.775.808",
         [](const Locale& l) { return LocalFormat::count(std::numeric_limits<std::int64_t>::min(), l); }},
        {"18,446,744,073,709,551,615", "18.446.744.073.709.551.615",
         [](const Locale& l) { return LocalFormat::count(std::numeric_limits<std::uint64_t>::max(), l); }},
        {"0%", "0\u00A0%", [](const Locale& l) { return LocalFormat::percent(0, l); }},
        {"-5%", "-5\u00A0%", [](const Locale& l) { return LocalFormat::percent(-5, l); }},
        {"142%", "142\u00A0%", [](const Locale& l) { return LocalFormat::percent(142, l); }},
        {"1,200%", "1.200\u00A0%", [](const Locale& l) { return LocalFormat::percent(1200, l); }},
        {"-12\u00A0\u00B0C", "-12\u00A0\u00B0C", [](const Locale& l) { return LocalFormat::celsius(-12, l); }},
        {"1,000\u00A0\u00B0C", "1.000\u00A0\u00B0C", [](const Locale& l) { return LocalFormat::celsius(1000, l); }},
        {"3.0", "3,0", [](const Locale& l) { return LocalFormat::decimal(3.0, 1, l); }},
        {"2", "2", [](const Locale& l) { return LocalFormat::decimal(2.5, 0, l); }},
        {"4", "4", [](const Locale& l) { return LocalFormat::decimal(3.5, 0, l); }},
        {"1,234.57", "1.234,57", [](const Locale& l) { return LocalFormat::decimal(1234.567, 2, l); }},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.format(us), c.english);
        EXPECT_EQ(c.format(de), c.german);
    }
}

TEST(LocalFormat, JoinsSentences)
{
    // Empty fragments are skipped without leaving a separator. Whether a space follows depends on
    // how the text before it ends, not on what comes next: "Fine." gets one even before a Chinese
    // sentence. Fragments are not trimmed.
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{}, ""},
        {{"", ""}, ""},
        {{"One."}, "One."},
        {{"One.", "", "Two."}, "One. Two."},
        {{"One. ", "Two."}, "One.  Two."},          // a trailing space still gets the separator
        {{"  ", "Two."}, "   Two."},                // a fragment of spaces is not empty
        {{"一。", "二。"}, "一。二。"},               // no space after a full-width stop
        {{"好！", "好？", "好"}, "好！好？好"},
        {{"Fine.", "一。"}, "Fine. 一。"},
    };
    for (const auto& [fragments, joined] : cases) EXPECT_EQ(LocalFormat::sentences(fragments), joined);
}

TEST(LocalFormat, TypographicGuards)
{
    // The code is wrapped in a left-to-right isolate (U+2066 to U+2069), which keeps its order
    // inside right-to-left text; even an empty code gets both marks. Only a space directly before
    // a multiplication sign becomes a no-break space, so the one before "lanes" stays ordinary.
    EXPECT_EQ(LocalFormat::code(""), "\u2066\u2069");
    EXPECT_EQ(LocalFormat::code("PCIe 4.0 \u00D74"), "\u2066PCIe 4.0\u00A0\u00D74\u2069");
    EXPECT_EQ(LocalFormat::code("2\u00D74 lanes \u00D78"), "\u20662\u00D74 lanes\u00A0\u00D78\u2069");
    EXPECT_EQ(LocalFormat::code("Samsung SSD"), "\u2066Samsung SSD\u2069");
    // A word joiner goes on each side of an en dash. Hyphens and spaces are left alone, and
    // neighbouring dashes are each wrapped, which puts two joiners between them.
    EXPECT_EQ(LocalFormat::unbrokenRange("5\u20139 years"), "5\u2060\u2013\u20609 years");
    EXPECT_EQ(LocalFormat::unbrokenRange("5-9 years"), "5-9 years");
    EXPECT_EQ(LocalFormat::unbrokenRange("\u2013\u2013"), "\u2060\u2013\u2060\u2060\u2013\u2060");
}

TEST(LocalFormat, AnUnbrokenValueHasNoPlaceALineMayBreak)
{
    // Values get both treatments: joiners around the dash and no-break spaces for ordinary ones.
    // The wave dash and full-width tilde used in Japanese ranges count as dashes too, and an
    // existing no-break space is not doubled.
    const std::pair<const char*, const char*> cases[] = {
        {"14\u201320+ ans", "14\u2060\u2013\u206020+\u00A0ans"},
        {"412,3 GB", "412,3\u00A0GB"},
        {"41\u00A0%", "41\u00A0%"},
        {"14\u301C20\u5E74", "14\u2060\u301C\u206020\u5E74"},
        {"14\uFF5E20\u5E74", "14\u2060\uFF5E\u206020\u5E74"},
        {"", ""},
    };
    for (const auto& [value, unbroken] : cases) EXPECT_EQ(LocalFormat::unbrokenValue(value), unbroken) << value;
}

// A quoted name of a few words («Macintosh HD - Data») stays on one line: the
// line breaker finds no place inside it, and it reads as the name it holds
// (its no-break spaces are spaces, its word joiners nothing). A name too long
// for a line of its own is left to wrap.
TEST(LocalFormat, AHeldNameHasNoPlaceALineMayBreak)
{
    const auto breaksInside = [](const std::string& text) {
        const icu::UnicodeString characters = icu::UnicodeString::fromUTF8(text);
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> lines(icu::BreakIterator::createLineInstance(icu::Locale("en"), status));
        // -1 fails both the check for zero breaks and the check for more than zero, so an ICU
        // failure cannot pass as a result.
        if (U_FAILURE(status)) return -1;
        // The iterator keeps a reference to this string, so the string must outlive it and stay
        // unchanged.
        lines->setText(characters);
        int inside = 0;
        // The end of the text is itself reported as a boundary, so it is left out of the count.
        for (int32_t at = lines->next(); at != icu::BreakIterator::DONE && at < characters.length(); at = lines->next()) ++inside;
        return inside;
    };
    const auto asRead = [](std::string text) {
        // The lengths are UTF-8 bytes: two for the no-break space, three for the word joiner.
        for (auto at = text.find("\u00A0"); at != std::string::npos; at = text.find("\u00A0")) text.replace(at, 2, " ");
        for (auto at = text.find("\u2060"); at != std::string::npos; at = text.find("\u2060")) text.erase(at, 3);
        return text;
    };
    for (const std::string name : {"Macintosh HD - Data", "Macintosh HD", "Photos, 2024", "Backup", "Wedding photographs, all 40"}) {
        const std::string held = LocalFormat::unbrokenName(name);
        EXPECT_EQ(breaksInside(held), 0) << name;
        EXPECT_EQ(asRead(held), name);
    }
    const std::string longName = "Work; Backup, 2026 \"offsite\" copy of everything important from the studio";
    // Guards the case itself: if the limit grew past this name, the checks below would no longer
    // be about a long one. The name is plain ASCII, so its byte size equals its character count.
    EXPECT_GT(longName.size(), LocalFormat::heldNameCharacters);
    EXPECT_EQ(LocalFormat::unbrokenName(longName), longName);
    // The unchanged name must still offer a break, which also shows that the counter can find one.
    EXPECT_GT(breaksInside(longName), 0);
}
