#include "Support/TextDirection.h"

#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

using namespace Support;

TEST(TextDirection, LanguagesWrittenRightToLeft)
{
    for (const char* language : {"ar", "ar_EG", "ar-EG", "he", "fa_IR.UTF-8", "ur"}) EXPECT_TRUE(TextDirection::isRightToLeft(language)) << language;
    for (const char* language : {"en", "de_DE", "ja", "hi", "th", "zh_Hans", "", "C"}) EXPECT_FALSE(TextDirection::isRightToLeft(language)) << language;
}

// Arguments are isolated only where texts run right to left, and only those
// holding Latin letters: every other language gets its sentences exactly as
// before, and Arabic's own words and figures stay as they are.
TEST(TextDirection, ArgumentsAreIsolatedOnlyInARightToLeftLanguage)
{
    const std::string months = "\u0663 \u0623\u0634\u0647\u0631";
    const std::vector<FormatArgument> arguments{std::string("Samsung T7 (2)"), std::int64_t{3}, std::string(), months};
    struct Case {
        const char* locale;
        std::string name;
    };
    const Case cases[] = {
        {"en_US", "Samsung T7 (2)"},
        {"de_DE", "Samsung T7 (2)"},
        {"ar_EG", "\u2068Samsung T7 (2)\u2069"},
    };
    for (const Case& item : cases) {
        TestSupport::ScopedLocale chosen(item.locale);
        const auto placed = TextDirection::placedInSentence(arguments);
        ASSERT_EQ(placed.size(), 4u);
        EXPECT_EQ(std::get<std::string>(placed[0]), item.name) << item.locale;
        EXPECT_EQ(std::get<std::int64_t>(placed[1]), 3) << item.locale;
        EXPECT_EQ(std::get<std::string>(placed[2]), "") << item.locale << ": nothing to set apart";
        EXPECT_EQ(std::get<std::string>(placed[3]), months) << item.locale;
    }
}

// Only a right-to-left locale marks a figure's unit; every other writes it as before.
TEST(TextDirection, AFigureAndItsUnitElsewhere)
{
    for (const char* locale : {"en_US", "de_DE", "ja_JP", "hi_IN"}) {
        EXPECT_EQ(TextDirection::figureWithUnit("72", "\u00B0C", Locale{locale}), "72 \u00B0C") << locale;
    }
}
