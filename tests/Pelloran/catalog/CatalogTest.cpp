/*
 * Checks the text catalogs as a whole: none damaged, no key doubled, and no language with a key
 * that English lacks.
 */
#include "Pelloran/catalog/PelloranText.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace Pelloran;

TEST(PelloranCatalog, IsWholeAndFreeOfDuplicates)
{
    EXPECT_TRUE(texts().damagedCatalogs().empty());
    EXPECT_TRUE(texts().duplicateKeys().empty()) << ::testing::PrintToString(texts().duplicateKeys());
    // The binary search below relies on keys() giving them sorted.
    const auto english = texts().keys("en");
    for (const auto& language : texts().languages()) {
        for (const auto& key : texts().keys(language)) {
            EXPECT_TRUE(std::binary_search(english.begin(), english.end(), key)) << language << ": " << key;
        }
    }
    // Dotted keys have English values, so no dotted key reaches the screen.
    for (const auto& key : english) {
        // A key with a space is let off, as it may be a sentence that serves as its own English
        // text.
        if (key.find('.') != std::string::npos && key.find(' ') == std::string::npos) {
            EXPECT_NE(text(key), key) << key;
        }
    }
}
