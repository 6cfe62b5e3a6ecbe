#include "Support/TextDirection.h"

#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

using namespace Support;

TEST(TextDirection, LanguagesWrittenRightToLeft)
{
    for (const char* language : {"ar", "ar_EG", "ar-EG", "he", "fa_IR.UTF-8", "ur"}) EXPECT_TRUE(TextDirection::isRightToLeft(language)) << language;
    for (const char* language : {"en", "de_DE", "ja", "hi", "th", "zh_Hans", "", "C"}) EXPECT_FALSE(TextDirection::isRightToLeft(language)) << language;
}

// Arguments are isolated only where texts run right to left, each that is
// not the sentence's own words, a masked serial of bullets and digits too:
// every other language gets its sentences exactly as before, and Arabic's
// own words stay as they are.
TEST(TextDirection, ArgumentsAreIsolatedOnlyInARightToLeftLanguage)
{
    const std::string months = "\u0663 \u0623\u0634\u0647\u0631";
    const std::string masked = "\u2022\u2022\u2022\u20222345";
    const std::vector<FormatArgument> arguments{std::string("Samsung T7 (2)"), std::int64_t{3}, std::string(), months, masked};
    struct Case {
        const char* locale;
        std::string name;
        std::string serial; // bullets and digits alone, no letter of either direction
    };
    const Case cases[] = {
        {"en_US", "Samsung T7 (2)", masked},
        {"de_DE", "Samsung T7 (2)", masked},
        {"ar_EG", "\u2068Samsung T7 (2)\u2069", "\u2068" + masked + "\u2069"},
    };
    for (const Case& item : cases) {
        TestSupport::ScopedLocale chosen(item.locale);
        const auto placed = TextDirection::placedInSentence(arguments);
        ASSERT_EQ(placed.size(), 5u);
        EXPECT_EQ(std::get<std::string>(placed[0]), item.name) << item.locale;
        EXPECT_EQ(std::get<std::int64_t>(placed[1]), 3) << item.locale;
        EXPECT_EQ(std::get<std::string>(placed[2]), "") << item.locale << ": nothing to set apart";
        EXPECT_EQ(std::get<std::string>(placed[3]), months) << item.locale;
        EXPECT_EQ(std::get<std::string>(placed[4]), item.serial) << item.locale << ": a masked serial";
    }
}

// Only a right-to-left locale marks a figure's unit; every other writes the
// two as they are, joined by a no-break space so no line ends between them.
TEST(TextDirection, AFigureAndItsUnitElsewhere)
{
    for (const char* locale : {"en_US", "de_DE", "ja_JP", "hi_IN"}) {
        EXPECT_EQ(TextDirection::figureWithUnit("72", "\u00B0C", Locale{locale}), "72\u00A0\u00B0C") << locale;
    }
}

// In a right-to-left locale the rule reads any text that holds a figure of
// the language: a unit's letters are set apart, brackets and closing
// punctuation are left to the sentence so they pair across the words, a text
// placed already stays as it is, and a text with only its own digits (a
// model) is no figure and keeps its left-to-right isolate.
TEST(TextDirection, AFigureOfARightToLeftLanguageIsReadByTheRule)
{
    const Locale arabic{"ar_EG"};
    const std::string rli = "\u2067", fsi = "\u2068", pdi = "\u2069";
    const std::string link = "USB " + TextDirection::figureWithUnit("\u0664\u0668\u0660", "Mb/s", arabic);
    struct Case {
        const char* what;
        std::string text;
        std::string placed;
    };
    const Case cases[] = {
        {"a temperature", "\u0663\u0666 \u00B0C", rli + "\u0663\u0666 " + fsi + "\u00B0C" + pdi + pdi},
        {"a raw count and its size", "\u0664\u0664\u0660\u0660 (\u0662\u066B\u0663 GB)",
         rli + "\u0664\u0664\u0660\u0660 (\u0662\u066B\u0663 " + fsi + "GB" + pdi + ")" + pdi},
        {"a term before a figure placed already", link, rli + fsi + "USB" + pdi + " " + link.substr(4) + pdi},
        {"a unit that ends a clause", "\u0665 MB/s.", rli + "\u0665 " + fsi + "MB/s" + pdi + "." + pdi},
        {"a model", "WD40EFRX", fsi + "WD40EFRX" + pdi},
        {"an Arabic phrase", "\u0663 \u0623\u0634\u0647\u0631", fsi + "\u0663 \u0623\u0634\u0647\u0631" + pdi},
    };
    for (const Case& item : cases) {
        EXPECT_EQ(TextDirection::placedRightToLeft(item.text), item.placed) << item.what;
        EXPECT_EQ(TextDirection::placedRightToLeft(item.placed), item.placed) << item.what << ", placed twice";
    }
    EXPECT_TRUE(TextDirection::holdsRightToLeftFigure("\u0664\u0668\u0660 Mb/s"));
    EXPECT_FALSE(TextDirection::holdsRightToLeftFigure("480 Mb/s")) << "the digits a model or a path was given";
    // The rule's own texts are read as they were made.
    const std::string temperature = TextDirection::figureWithUnit("\u0663\u0666", "\u00B0C", arabic);
    EXPECT_EQ(temperature, rli + "\u0663\u0666\u00A0" + fsi + "\u00B0C" + pdi + pdi) << "joined by a no-break space";
    EXPECT_EQ(TextDirection::figureWithUnit(temperature, arabic), temperature);
}
