#include "Support/MoCatalog.h"

#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using Support::MoCatalog;

namespace {

void put32(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value)
{
    for (std::size_t i = 0; i < 4; ++i) bytes.at(at + i) = static_cast<std::uint8_t>(value >> (8 * i));
}

using namespace std::string_literals;

const std::vector<std::pair<std::string, std::string>> arabicEntries{
    {"", "Content-Type: text/plain; charset=UTF-8\nPlural-Forms: nplurals=6; plural=n==0 ? 0 : n==1 ? 1 : n==2 ? 2 : "
         "n%100>=3 && n%100<=10 ? 3 : n%100>=11 ? 4 : 5;\n"},
    {"tier.watch", "مراقبة"},
    {"%lld years\0%lld years"s, "zero\0one\0two\0few\0many\0other"s},
    {"untranslated", ""},
};

} // namespace

TEST(MoCatalog, FindsTextsAndPluralForms)
{
    const auto image = TestSupport::moImage(arabicEntries);
    const auto catalog = MoCatalog::parse(image);
    ASSERT_TRUE(catalog.ok()) << catalog.error();
    EXPECT_EQ(catalog->find("tier.watch"), "مراقبة");
    EXPECT_FALSE(catalog->find("missing").has_value());
    EXPECT_FALSE(catalog->find("untranslated").has_value()); // an empty translation falls back
    const std::pair<std::uint64_t, const char*> forms[] = {{0, "zero"}, {1, "one"},   {2, "two"},   {5, "few"},
                                                           {11, "many"}, {100, "other"}, {105, "few"}};
    for (const auto& [n, form] : forms) EXPECT_EQ(catalog->findPlural("%lld years", n), form) << n;
    // A key without plural forms gives its one text for every n.
    EXPECT_EQ(catalog->findPlural("tier.watch", 3), "مراقبة");
}

TEST(MoCatalog, KeysInAnyOrderAndListedTwice)
{
    // Out of order, with a key listed twice: the later listing wins, as a
    // catalog merged from two files means it to.
    const auto image = TestSupport::moImage({{"zebra", "Z"}, {"apple", "first"}, {"mango", "M"}, {"apple", "second"}});
    const auto catalog = MoCatalog::parse(image);
    ASSERT_TRUE(catalog.ok()) << catalog.error();
    for (const auto& [key, text] : {std::pair{"zebra", "Z"}, {"apple", "second"}, {"mango", "M"}}) {
        EXPECT_EQ(catalog->find(key), text) << key;
    }
    EXPECT_FALSE(catalog->find("appl").has_value());
    EXPECT_FALSE(catalog->find("zebras").has_value());
    EXPECT_EQ(catalog->keys(), (std::vector<std::string>{"apple", "mango", "zebra"}));
}

TEST(MoCatalog, RefusesDamagedImages)
{
    const auto good = TestSupport::moImage(arabicEntries);
    std::vector<std::vector<std::uint8_t>> damaged;
    damaged.emplace_back();                                       // empty
    damaged.emplace_back(good.begin(), good.begin() + 10);        // header cut short
    damaged.emplace_back(good.begin(), good.end() - 5);           // strings cut short
    auto badMagic = good;
    badMagic[0] = 0;
    damaged.push_back(badMagic);
    auto hugeCount = good;
    put32(hugeCount, 8, 0xFFFFFFFF);
    damaged.push_back(hugeCount);
    auto offsetOutside = good;
    put32(offsetOutside, 28 + 4, 0xFFFFFFF0); // first key's offset
    damaged.push_back(offsetOutside);
    auto lengthOutside = good;
    put32(lengthOutside, 28, 0x7FFFFFFF); // first key's length
    damaged.push_back(lengthOutside);
    for (std::size_t i = 0; i < damaged.size(); ++i) EXPECT_FALSE(MoCatalog::parse(damaged[i]).ok()) << "image " << i;
}

TEST(MoCatalog, ReadsBigEndianImages)
{
    auto image = TestSupport::moImage({{"a", "b"}});
    // Swap every header and table word to big-endian.
    for (std::size_t at = 0; at < 28 + 16; at += 4) std::swap(image[at], image[at + 3]), std::swap(image[at + 1], image[at + 2]);
    const auto catalog = MoCatalog::parse(image);
    ASSERT_TRUE(catalog.ok()) << catalog.error();
    EXPECT_EQ(catalog->find("a"), "b");
}
