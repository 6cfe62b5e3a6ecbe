#include "Support/NumberText.h"

#include <gtest/gtest.h>

using namespace Support;

TEST(NumberText, FollowsEachLocalesDigitsAndSeparators)
{
    const Locale us = Locale::english();
    const Locale de{"de_DE"};
    EXPECT_EQ(NumberText::integer(std::int64_t{1234567}, us), "1,234,567");
    EXPECT_EQ(NumberText::integer(std::int64_t{1234567}, de), "1.234.567");
    EXPECT_EQ(NumberText::integer(std::int64_t{-42}, us), "-42");
    EXPECT_EQ(NumberText::integer(std::uint64_t{18446744073709551615ULL}, us), "18,446,744,073,709,551,615");
    EXPECT_EQ(NumberText::ungroupedInteger(4096, us), "4096");
    EXPECT_EQ(NumberText::ungroupedInteger(1234567, de), "1234567");
    EXPECT_EQ(NumberText::ungroupedInteger(4096, Locale{"ar_EG"}), "٤٠٩٦");
    EXPECT_EQ(NumberText::percent(42, us), "42%");
    EXPECT_EQ(NumberText::percent(42, de), "42\u00A0%");
    EXPECT_EQ(NumberText::fractionPercent(0.3, 1, us), "0.3%"); // never multiplied by 100
    EXPECT_EQ(NumberText::fractionPercent(12.0, 1, de), "12,0\u00A0%");
    EXPECT_EQ(NumberText::decimal(2.5, 1, de), "2,5");
    EXPECT_EQ(NumberText::decimal(1234.5, 2, de), "1.234,50");
    EXPECT_EQ(NumberText::decimal(2.5, 0, us), "2");
    EXPECT_EQ(NumberText::decimal(3.5, 0, us), "4");
    EXPECT_EQ(NumberText::decimal(3.0, -1, us), "3"); // a negative digit count counts as 0
}

// A count read back from the text a locale wrote it in, or from plain digits.
TEST(NumberText, CountValueReadsWhatAnyLocaleWrites)
{
    struct Case {
        const char* text;
        std::optional<std::uint64_t> value;
    };
    const Case cases[] = {
        {"1234", 1234},
        {"+5", 5},
        {"0", 0},
        {"1,234,567", 1234567},
        {"1.234.567", 1234567},           // German grouping
        {"1\u202F234", 1234},              // French: a narrow no-break space
        {"12,34,567", 1234567},            // Indian grouping
        {"\u0661\u066C\u0662\u0663\u0664", 1234}, // Arabic-Indic digits and separator
        {"18446744073709551615", 18446744073709551615ULL},
        {"18446744073709551616", std::nullopt}, // beyond 64 bits
        {"", std::nullopt},
        {"+", std::nullopt},
        {"-3", std::nullopt},
        {" 2", std::nullopt},
        {"2 ", std::nullopt},
        {",5", std::nullopt},
        {"1,,5", std::nullopt},
        {"12 errors", std::nullopt},
        {"0x1F", std::nullopt},
        {"\xFF" "1", std::nullopt}, // bytes that are no text
    };
    for (const Case& c : cases) EXPECT_EQ(NumberText::countValue(c.text), c.value) << c.text;
    // Whatever a locale writes reads back as the count it wrote.
    for (const char* locale : {"en_US", "de_DE", "fr_FR", "es_ES", "hi_IN", "th_TH", "ja_JP", "ko_KR", "zh_Hans_CN", "ar_EG"}) {
        for (const std::uint64_t value : {std::uint64_t{0}, std::uint64_t{999}, std::uint64_t{1234567}, std::uint64_t{18446744073709551615ULL}}) {
            EXPECT_EQ(NumberText::countValue(NumberText::integer(value, Locale{locale})), value) << locale;
        }
    }
}
