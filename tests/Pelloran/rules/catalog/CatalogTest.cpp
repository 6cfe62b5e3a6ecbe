#include "Pelloran/rules/catalog/PelloranText.h"
#include "Support/CatalogData.h"
#include "Support/MoCatalog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <span>

using namespace Pelloran;

TEST(PelloranCatalog, IsWholeAndFreeOfDuplicates)
{
    EXPECT_TRUE(texts().damagedCatalogs().empty());
    EXPECT_TRUE(texts().duplicateKeys().empty()) << ::testing::PrintToString(texts().duplicateKeys());
    const auto english = texts().keys("en");
    for (const auto& language : texts().languages()) {
        for (const auto& key : texts().keys(language)) {
            EXPECT_TRUE(std::binary_search(english.begin(), english.end(), key)) << language << ": " << key;
        }
    }
    // Dotted keys have English values, so no dotted key reaches the screen.
    for (const auto& key : english) {
        if (key.find('.') != std::string::npos && key.find(' ') == std::string::npos) {
            EXPECT_NE(text(key), key) << key;
        }
    }
}

std::span<const Support::CatalogData> Pelloran_catalogs();

// The catalogs compiled into the program are looked up in place through
// their compiler's hash table: every key of every one of them finds the text
// that reading the whole image and searching it finds, and keys they do not
// hold find nothing.
TEST(PelloranCatalog, LookupsInPlaceFindWhatAWholeReadFinds)
{
    std::size_t keys = 0;
    for (const auto& data : Pelloran_catalogs()) {
        const std::span<const std::uint8_t> image(data.bytes, data.size);
        const auto whole = Support::MoCatalog::parse(image);
        const auto inPlace = Support::MoCatalog::parseInPlace(image);
        ASSERT_TRUE(whole.ok() && inPlace.ok()) << data.language << "/" << data.area;
        EXPECT_EQ(inPlace->keys(), whole->keys()) << data.language << "/" << data.area;
        for (const auto& key : whole->keys()) {
            ++keys;
            EXPECT_EQ(inPlace->find(key), whole->find(key)) << data.language << "/" << data.area << ": " << key;
            for (const std::uint64_t n : {0u, 1u, 2u, 5u}) {
                EXPECT_EQ(inPlace->findPlural(key, n), whole->findPlural(key, n)) << key << " " << n;
            }
            EXPECT_FALSE(inPlace->find(key + " ").has_value()) << key;
        }
        EXPECT_EQ(inPlace->pluralRule().index(2), whole->pluralRule().index(2)) << data.language << "/" << data.area;
    }
    EXPECT_GT(keys, 500u); // the program's catalogs, not an empty list
}
