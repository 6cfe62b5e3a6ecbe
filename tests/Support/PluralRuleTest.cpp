/*
 * Checks the parser and evaluator for gettext plural rules, the C-like expressions that map a
 * count to the index of a translated form. A rule is parsed once and then asked for an index for
 * each count. Malformed or oversized rules must fail in parsing, and whatever a parsed rule
 * computes, the index must stay below the declared number of forms.
 */
#include "Support/PluralRule.h"

#include <gtest/gtest.h>

using Support::PluralRule;

namespace {
// The conditions are tried from left to right. For 102 the remainder by 100 is 2, which is neither
// 3 to 10 nor at least 11, so the last form, 5, is chosen; 103 leaves 3 and gets form 3.
const char* arabic =
    "nplurals=6; plural=n==0 ? 0 : n==1 ? 1 : n==2 ? 2 : n%100>=3 && n%100<=10 ? 3 : n%100>=11 ? 4 : 5;";
// 21 ends in 1 and takes form 0, but 11 is excluded by its remainder by 100 and falls through to
// form 2, as does 14 despite ending in 4.
const char* russian =
    "nplurals=3; plural=(n%10==1 && n%100!=11 ? 0 : n%10>=2 && n%10<=4 && (n%100<10 || n%100>=20) ? 1 : 2);";
} // namespace

TEST(PluralRule, ChoosesTheFormOfEachLanguage)
{
    struct Case {
        const char* rule;
        std::uint64_t n;
        unsigned long form;
    };
    const Case cases[] = {
        {"nplurals=2; plural=(n != 1);", 0, 1},
        {"nplurals=2; plural=(n != 1);", 1, 0},
        {"nplurals=2; plural=(n != 1);", 2, 1},
        {"nplurals=2; plural=(n > 1);", 0, 0}, // French: zero is singular
        {arabic, 0, 0},
        {arabic, 1, 1},
        {arabic, 2, 2},
        {arabic, 3, 3},
        {arabic, 10, 3},
        {arabic, 11, 4},
        {arabic, 99, 4},
        {arabic, 100, 5},
        {arabic, 102, 5},
        {arabic, 103, 3},
        {russian, 1, 0},
        {russian, 21, 0},
        {russian, 11, 2},
        {russian, 3, 1},
        {russian, 14, 2},
        {russian, 25, 2},
        {"nplurals=1; plural=0;", 7, 0},
    };
    for (const auto& c : cases) {
        const auto rule = PluralRule::parse(c.rule);
        ASSERT_TRUE(rule.ok()) << c.rule << ": " << rule.error();
        EXPECT_EQ(rule->index(c.n), c.form) << c.rule << " n=" << c.n;
    }
}

TEST(PluralRule, ReadsTheRuleFromAWholeCatalogHeader)
{
    // The rule is found by its field among other header lines, and the text after its semicolon
    // must not disturb the parse.
    const auto rule = PluralRule::parse("Content-Type: text/plain; charset=UTF-8\n"
                                        "Plural-Forms: nplurals=3; plural=n==1 ? 0 : n==2 ? 1 : 2;\n"
                                        "Language: he\n");
    ASSERT_TRUE(rule.ok());
    EXPECT_EQ(rule->count(), 3u);
    EXPECT_EQ(rule->index(2), 1u);
}

TEST(PluralRule, RefusesMalformedRulesAndNeverPicksAFormOutOfRange)
{
    // In order: no rule, no expression, no forms to choose from, an unclosed parenthesis, a
    // conditional without its else part, an unknown variable, and a number too large for 64 bits.
    const char* bad[] = {
        "",
        "nplurals=2;",
        "nplurals=0; plural=0;",
        "nplurals=2; plural=(n != 1;",
        "nplurals=2; plural=n ? 1;",
        "nplurals=2; plural=x;",
        "nplurals=2; plural=99999999999999999999999;",
    };
    for (const char* text : bad) EXPECT_FALSE(PluralRule::parse(text).ok()) << text;

    // Nesting and length are bounded, so a hostile header cannot exhaust the stack.
    EXPECT_FALSE(PluralRule::parse("nplurals=2; plural=" + std::string(500, '(') + "n" + std::string(500, ')') + ";").ok());
    // This chain has no parentheses, so a limit on nested parentheses alone would not stop it.
    std::string chain = "nplurals=2; plural=n";
    for (int i = 0; i < 10000; ++i) chain += "+n";
    EXPECT_FALSE(PluralRule::parse(chain + ";").ok());

    // A rule that yields an index beyond the count falls back to the first form;
    // division by zero yields 0 instead of trapping.
    const auto wild = PluralRule::parse("nplurals=2; plural=n*7 + n/0 + n%0;");
    ASSERT_TRUE(wild.ok());
    // For 5 the sum is 35 + 0 + 0, far beyond the two declared forms, so the index is 0.
    EXPECT_EQ(wild->index(5), 0u);
}
