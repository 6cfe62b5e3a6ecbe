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

TEST(ListText, StandardAndListsCloseWithTheConjunction)
{
    struct Case {
        std::vector<std::string> items;
        const char* locale;
        std::string joined;
    };
    const Case cases[] = {
        {{}, "en_US", ""},
        {{"Watch from Tue, Oct 8"}, "en_US", "Watch from Tue, Oct 8"},
        {{"Watch", "Healthy"}, "en_US", "Watch and Healthy"},
        {{"Watch", "Warning", "Healthy"}, "en_US", "Watch, Warning, and Healthy"},
        {{"Watch", "Warning", "Healthy"}, "en_GB", "Watch, Warning and Healthy"},
        {{"Beobachten", "Warnung"}, "de_DE", "Beobachten und Warnung"},
    };
    for (const auto& c : cases) EXPECT_EQ(ListText::standardAnd(c.items, Locale{c.locale}), c.joined) << c.locale;
}
