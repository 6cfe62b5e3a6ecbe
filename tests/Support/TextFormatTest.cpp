/*
 * Checks formatText against whole expected results, first over a table of texts in English, then
 * on a few numbers in German and Arabic. Comparing the full string pins down digit grouping,
 * decimal signs and the placeholders that must stay as written.
 */
#include "Support/TextFormat.h"

#include <gtest/gtest.h>

using namespace Support;

TEST(TextFormat, FillsThePlaceholdersOfCatalogTexts)
{
    const Locale english = Locale::english();
    struct Case {
        const char* format;
        std::vector<FormatArgument> arguments;
        const char* expected;
    };
    // Numbered placeholders count from one, so "%2$@ has %1$lld volumes" writes disk4 first and 2
    // second. The %llu case is the largest 64-bit value, which would come out as -1 if it were
    // read as signed.
    const Case cases[] = {
        {"Spare capacity has dropped to %@.", {std::string("40%")}, "Spare capacity has dropped to 40%."},
        {"%lld errors", {std::int64_t{1204}}, "1,204 errors"},
        {"%ld of %d", {std::int64_t{3}, std::int64_t{-4}}, "3 of -4"},
        {"%llu reads", {std::uint64_t{18446744073709551615ULL}}, "18,446,744,073,709,551,615 reads"},
        {"%2$@ has %1$lld volumes", {std::int64_t{2}, std::string("disk4")}, "disk4 has 2 volumes"},
        {"%.1f MB/s", {2.25}, "2.2 MB/s"}, // ties to even
        {"%.0f", {3.5}, "4"},
        {"%f", {1.0}, "1.000000"},
        {"100%% done", {}, "100% done"},
        {"%@–%lld years", {std::string("5"), std::int64_t{9}}, "5–9 years"},
        {"%@ of %@", {std::string("one")}, "one of %@"},          // a missing argument stays as written
        {"50% off", {}, "50% off"},                               // '%' before an unknown conversion is kept
        {"tail %", {}, "tail %"},
        {"%3$@", {std::string("a")}, "%3$@"},
        {"%@", {std::string("%@ %lld %%")}, "%@ %lld %%"},         // arguments are never read as formats
        {"%@ items", {std::int64_t{1234}}, "1234 items"},           // a number in %@ is its plain digits
    };
    for (const auto& c : cases) EXPECT_EQ(formatText(c.format, c.arguments, english), c.expected) << c.format;
}

TEST(TextFormat, WritesNumbersInTheGivenLocale)
{
    // German groups thousands with a dot and starts decimals with a comma, so 1234.56 rounded to
    // one place reads 1.234,6.
    const Locale german{"de_DE"};
    EXPECT_EQ(formatText("%lld Fehler", {std::int64_t{1204}}, german), "1.204 Fehler");
    EXPECT_EQ(formatText("%.1f MB/s", {1234.56}, german), "1.234,6 MB/s");
    const Locale arabic{"ar_EG"};
    EXPECT_EQ(formatText("%lld", {std::int64_t{12}}, arabic), "١٢");
}
