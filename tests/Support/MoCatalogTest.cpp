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

// A catalog read both ways: with its own copy, and in place (the image is
// the caller's and outlives it).
struct Read {
    const char* how;
    Support::Result<MoCatalog, std::string> (*read)(std::span<const std::uint8_t>);
};
const Read bothWays[] = {{"copied", &MoCatalog::parse}, {"in place", &MoCatalog::parseInPlace}};

} // namespace

TEST(MoCatalog, FindsTextsAndPluralForms)
{
    const auto image = TestSupport::moImage(arabicEntries);
    for (const auto& way : bothWays) {
        SCOPED_TRACE(way.how);
        const auto catalog = way.read(image);
        ASSERT_TRUE(catalog.ok()) << catalog.error();
        EXPECT_EQ(catalog->find("tier.watch"), "مراقبة");
        EXPECT_FALSE(catalog->find("missing").has_value());
        EXPECT_FALSE(catalog->find("untranslated").has_value()); // an empty translation falls back
        EXPECT_FALSE(catalog->find("").has_value());             // the header is no text
        const std::pair<std::uint64_t, const char*> forms[] = {{0, "zero"}, {1, "one"},     {2, "two"},  {5, "few"},
                                                               {11, "many"}, {100, "other"}, {105, "few"}};
        for (const auto& [n, form] : forms) EXPECT_EQ(catalog->findPlural("%lld years", n), form) << n;
        // A key without plural forms gives its one text for every n.
        EXPECT_EQ(catalog->findPlural("tier.watch", 3), "مراقبة");
    }
}

TEST(MoCatalog, KeysInAnyOrderAndListedTwice)
{
    // With a key listed twice, the later listing wins, as a catalog merged
    // from two files means it to: out of order (the catalog sorts an index of
    // its own) and in order (it searches the image's own table). A plural
    // key's singular orders it.
    using Entries = std::vector<std::pair<std::string, std::string>>;
    const Entries tables[] = {
        {{"zebra", "Z"}, {"apple", "first"}, {"mango", "M"}, {"apple", "second"}, {"kiwi\0kiwis"s, "K\0Ks"s}},
        {{"", "Plural-Forms: nplurals=2; plural=(n != 1);\n"}, {"apple", "first"}, {"apple", "second"},
         {"kiwi\0kiwis"s, "K\0Ks"s}, {"mango", "M"}, {"zebra", "Z"}},
    };
    for (const auto& table : tables) {
        const auto image = TestSupport::moImage(table);
        for (const auto& way : bothWays) {
            SCOPED_TRACE(std::string(way.how) + (table.front().first.empty() ? ", in order" : ", out of order"));
            const auto catalog = way.read(image);
            ASSERT_TRUE(catalog.ok()) << catalog.error();
            for (const auto& [key, text] : {std::pair{"zebra", "Z"}, {"apple", "second"}, {"mango", "M"}, {"kiwi", "K"}}) {
                EXPECT_EQ(catalog->find(key), text) << key;
            }
            EXPECT_EQ(catalog->findPlural("kiwi", 2), "Ks");
            for (const char* missing : {"appl", "zebras", "a", "zz", "kiwis"}) {
                EXPECT_FALSE(catalog->find(missing).has_value()) << missing;
            }
            EXPECT_EQ(catalog->keys(), (std::vector<std::string>{"apple", "kiwi", "mango", "zebra"}));
        }
    }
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
    for (std::size_t i = 0; i < damaged.size(); ++i) {
        for (const auto& way : bothWays) EXPECT_FALSE(way.read(damaged[i]).ok()) << "image " << i << ", " << way.how;
    }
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
