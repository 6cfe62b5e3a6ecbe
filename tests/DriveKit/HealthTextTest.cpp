#include "DriveKit/text/HealthText.h"

#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

using namespace DriveKit;
using Support::Locale;

TEST(HealthText, ByteCountsInDecimalUnits)
{
    struct Case {
        std::uint64_t bytes;
        const char* english;
        const char* german;
    };
    const Case cases[] = {
        {0, "0\u00A0bytes", "0\u00A0Byte"},
        {1, "1\u00A0byte", "1\u00A0Byte"},
        {999, "999\u00A0bytes", "999\u00A0Byte"},
        {1000, "1\u00A0KB", "1\u00A0KB"},
        {1499, "1\u00A0KB", "1\u00A0KB"},
        {1500, "2\u00A0KB", "2\u00A0KB"},              // halves round away from zero
        {999'499, "999\u00A0KB", "999\u00A0KB"},
        {999'500, "1\u00A0MB", "1\u00A0MB"},            // rounds up into the next unit
        {1'250'000, "1.3\u00A0MB", "1,3\u00A0MB"},
        {412'300'000'000, "412.3\u00A0GB", "412,3\u00A0GB"},
        {412'349'999'999, "412.3\u00A0GB", "412,3\u00A0GB"},
        {412'350'000'000, "412.4\u00A0GB", "412,4\u00A0GB"},
        {2'000'000'000'000, "2\u00A0TB", "2\u00A0TB"},
        {999'960'000'000, "1\u00A0TB", "1\u00A0TB"},
        {1'500'000'000'000'000, "1.5\u00A0PB", "1,5\u00A0PB"},
        {9'223'372'036'854'775'807, "9.2\u00A0EB", "9,2\u00A0EB"},
        {18'446'744'073'709'551'615ULL, "9.2\u00A0EB", "9,2\u00A0EB"}, // above the signed limit: written as the limit
    };
    for (const auto& c : cases) {
        {
            TestSupport::ScopedLocale english("en_US");
            EXPECT_EQ(HealthText::bytes(c.bytes), c.english) << c.bytes;
        }
        TestSupport::ScopedLocale german("de_DE");
        EXPECT_EQ(HealthText::bytes(c.bytes), c.german) << c.bytes;
    }
}

// A transfer rate is a byte count's figure with the per-second form of its
// unit, written whole by the language ("Ko/s"; together in Korean), never a
// byte count with "/s" put after it.
TEST(HealthText, TransferRatesCarryTheirWholeUnit)
{
    struct Case {
        std::uint64_t bytesPerSecond;
        const char* english;
        const char* french;
        const char* korean;
    };
    const Case cases[] = {
        {512, "512\u00A0B/s", "512\u00A0o/s", "512B/s"},
        {171'000, "171\u00A0KB/s", "171\u00A0Ko/s", "171KB/s"},
        {999'500, "1\u00A0MB/s", "1\u00A0Mo/s", "1MB/s"},
        {4'200'000, "4.2\u00A0MB/s", "4,2\u00A0Mo/s", "4.2MB/s"},
        {1'250'000'000, "1.3\u00A0GB/s", "1,3\u00A0Go/s", "1.3GB/s"},
    };
    for (const auto& c : cases) {
        for (const auto& [locale, expected] : {std::pair{"en_US", c.english}, {"fr_FR", c.french}, {"ko_KR", c.korean}}) {
            TestSupport::ScopedLocale language(locale);
            EXPECT_EQ(HealthText::bytesPerSecond(c.bytesPerSecond), expected) << locale << ", " << c.bytesPerSecond;
        }
    }
}

// In every language a byte count is one unbreakable word: the space a
// language writes between the figure and its unit is one no-break space,
// never an ordinary one nor two (French writes its own no-break space), and
// a language that writes them together keeps them together.
TEST(HealthText, AByteCountNeverBreaksBetweenFigureAndUnit)
{
    struct Case {
        const char* locale;
        const char* small; // 512 bytes
        const char* large; // 1.2 TB
    };
    const Case cases[] = {
        {"en_US", "512\u00A0bytes", "1.2\u00A0TB"},
        {"de_DE", "512\u00A0Byte", "1,2\u00A0TB"},
        {"fr_FR", "512\u00A0octets", "1,2\u00A0To"},
        {"ja_JP", "512\u30D0\u30A4\u30C8", "1.2\u00A0TB"},
        {"ko_KR", "512\uBC14\uC774\uD2B8", "1.2TB"},
    };
    for (const Case& c : cases) {
        TestSupport::ScopedLocale language(c.locale);
        EXPECT_EQ(HealthText::bytes(512), c.small) << c.locale;
        EXPECT_EQ(HealthText::bytes(1'200'000'000'000), c.large) << c.locale;
    }
    for (const char* locale : {"en_US", "de_DE", "es_ES", "fr_FR", "ja_JP", "ko_KR", "hi_IN", "th_TH", "ar_EG"}) {
        TestSupport::ScopedLocale language(locale);
        for (const std::uint64_t count : {std::uint64_t{0}, std::uint64_t{1}, std::uint64_t{512}, std::uint64_t{13'000},
                                          std::uint64_t{4'200'000}, std::uint64_t{412'300'000'000}, std::uint64_t{2'000'000'000'000}}) {
            const std::string written = HealthText::bytes(count);
            EXPECT_EQ(written.find(' '), std::string::npos) << locale << ": " << written;
            EXPECT_EQ(written.find("\u00A0\u00A0"), std::string::npos) << locale << ": " << written;
            EXPECT_EQ(written.find("\u202F"), std::string::npos) << locale << ": " << written;
        }
    }
}

TEST(HealthText, CountedNouns)
{
    const Locale us = Locale::english();
    EXPECT_EQ(HealthText::count(0, "error", "errors", us), "0 errors");
    EXPECT_EQ(HealthText::count(1, "error", "errors", us), "1 error");
    EXPECT_EQ(HealthText::count(1204, "error", "errors", us), "1,204 errors");
    EXPECT_EQ(HealthText::count(1204, "Fehler", "Fehler", Locale{"de_DE"}), "1.204 Fehler");
}
