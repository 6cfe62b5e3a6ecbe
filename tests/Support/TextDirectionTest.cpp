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
// not written in the sentence's own script, a masked serial of bullets and
// digits and a name of Latin digits too: every other language gets its
// sentences exactly as before, and Arabic's own words and the figures it
// writes in its own digits stay as they are.
TEST(TextDirection, ArgumentsAreIsolatedOnlyInARightToLeftLanguage)
{
    struct Argument {
        const char* what;
        std::string text;
        bool isolatedInArabic;
    };
    const Argument texts[] = {
        {"a Latin name", "Samsung T7 (2)", true},
        {"nothing", "", false},
        {"Arabic words with a figure", "٣ أشهر", false},
        {"a masked serial", "••••2345", true},
        {"a serial's end first", "2345••••", true},
        {"a name of Latin digits", "2025", true},
        {"a figure in the language's digits", "٥", false},
        {"a percentage in the language's digits", "٧٠٪؜", false},
        {"a figure with a Latin unit", "١ TB", true},
    };
    std::vector<FormatArgument> arguments{std::int64_t{3}};
    for (const Argument& argument : texts) arguments.emplace_back(argument.text);
    for (const char* locale : {"en_US", "de_DE", "ar_EG"}) {
        TestSupport::ScopedLocale chosen(locale);
        const bool arabic = std::string_view(locale) == "ar_EG";
        const auto placed = TextDirection::placedInSentence(arguments);
        ASSERT_EQ(placed.size(), arguments.size());
        EXPECT_EQ(std::get<std::int64_t>(placed[0]), 3) << locale;
        for (std::size_t index = 0; index < std::size(texts); ++index) {
            const Argument& argument = texts[index];
            const std::string expected =
                arabic && argument.isolatedInArabic ? "\u2068" + argument.text + "\u2069" : argument.text;
            EXPECT_EQ(std::get<std::string>(placed[index + 1]), expected) << locale << ": " << argument.what;
        }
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
