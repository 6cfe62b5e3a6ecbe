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
        {0, "0 bytes", "0 Byte"},
        {1, "1 byte", "1 Byte"},
        {999, "999 bytes", "999 Byte"},
        {1000, "1 KB", "1 KB"},
        {1499, "1 KB", "1 KB"},
        {1500, "2 KB", "2 KB"},              // halves round away from zero
        {999'499, "999 KB", "999 KB"},
        {999'500, "1 MB", "1 MB"},            // rounds up into the next unit
        {1'250'000, "1.3 MB", "1,3 MB"},
        {412'300'000'000, "412.3 GB", "412,3 GB"},
        {412'349'999'999, "412.3 GB", "412,3 GB"},
        {412'350'000'000, "412.4 GB", "412,4 GB"},
        {2'000'000'000'000, "2 TB", "2 TB"},
        {999'960'000'000, "1 TB", "1 TB"},
        {1'500'000'000'000'000, "1.5 PB", "1,5 PB"},
        {9'223'372'036'854'775'807, "9.2 EB", "9,2 EB"},
        {18'446'744'073'709'551'615ULL, "9.2 EB", "9,2 EB"}, // above the signed limit: written as the limit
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

TEST(HealthText, CountedNouns)
{
    const Locale us = Locale::english();
    EXPECT_EQ(HealthText::count(0, "error", "errors", us), "0 errors");
    EXPECT_EQ(HealthText::count(1, "error", "errors", us), "1 error");
    EXPECT_EQ(HealthText::count(1204, "error", "errors", us), "1,204 errors");
    EXPECT_EQ(HealthText::count(1204, "Fehler", "Fehler", Locale{"de_DE"}), "1.204 Fehler");
}
