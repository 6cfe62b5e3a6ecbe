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
