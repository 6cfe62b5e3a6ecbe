/*
 * Checks the library's text catalogs as data, then the lookup through them. The lookup test drives
 * one process-wide language setting and the locale variables, so each block sets both variables
 * for its own scope.
 */
#include "DriveKit/text/DriveKitText.h"

#include "Support/Locale.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

using namespace DriveKit;
using TestSupport::ScopedEnvironment;

TEST(DriveKitCatalog, IsWholeAndFreeOfDuplicates)
{
    EXPECT_TRUE(texts().damagedCatalogs().empty());
    EXPECT_TRUE(texts().duplicateKeys().empty()) << ::testing::PrintToString(texts().duplicateKeys());
    const auto languages = texts().languages();
    EXPECT_NE(std::find(languages.begin(), languages.end(), "en"), languages.end());
    // Every translated key exists in English, so no language carries a key English lacks.
    const auto english = texts().keys("en");
    // The binary search relies on keys("en") being sorted; unsorted keys would report false gaps.
    for (const auto& language : languages) {
        for (const auto& key : texts().keys(language)) {
            EXPECT_TRUE(std::binary_search(english.begin(), english.end(), key)) << language << ": " << key;
        }
    }
}

TEST(DriveKitCatalog, GivesEnglishInTheCLocaleForDottedKeys)
{
    // With no language chosen, the environment decides, which the three blocks below depend on.
    Support::Localization::setLanguage(std::nullopt);
    {
        // The C locale in LC_ALL outranks LANGUAGE, so German is not used here.
        ScopedEnvironment all("LC_ALL", "C"), language("LANGUAGE", "de");
        EXPECT_EQ(Support::Localization::language(), "en");
        EXPECT_EQ(text("transport.sdCard"), "SD card");
    }
    {
        ScopedEnvironment all("LC_ALL", "de_AT.UTF-8"), language("LANGUAGE", std::nullopt);
        EXPECT_EQ(text("transport.sdCard"), "SD-Karte"); // de_AT falls back to de
    }
    {
        ScopedEnvironment all("LC_ALL", "sv_SE.UTF-8"), language("LANGUAGE", std::nullopt);
        EXPECT_EQ(text("transport.sdCard"), "SD card"); // no Swedish catalog: English
    }
    Support::Localization::setLanguage(std::string("en"));
    // An unknown key comes back as its own text, not as an empty string.
    EXPECT_EQ(text("a key no catalog holds"), "a key no catalog holds");
}
