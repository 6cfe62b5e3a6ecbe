#include "Support/ListText.h"

#include <gtest/gtest.h>

using namespace Support;

TEST(ListText, NarrowAndListsFollowTheLocale)
{
    struct Case {
        std::vector<std::string> items;
        const char* locale;
        std::string joined;
    };
    const Case cases[] = {
        {{}, "en_US", ""},
        {{"spare low"}, "en_US", "spare low"},
        {{"spare low", "temperature"}, "en_US", "spare low, temperature"},
        {{"spare low", "temperature", "read-only"}, "en_US", "spare low, temperature, read-only"},
        {{"Ersatz knapp", "Temperatur"}, "de_DE", "Ersatz knapp und Temperatur"},
    };
    for (const auto& c : cases) EXPECT_EQ(ListText::narrowAnd(c.items, Locale{c.locale}), c.joined) << c.locale;
}
