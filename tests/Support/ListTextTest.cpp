/*
 * Table-driven check of how the "and" lists are worded per locale. Each row pairs a joining
 * function with its items, a locale identifier and the expected text, and one loop runs them all.
 */
#include "Support/ListText.h"

#include <gtest/gtest.h>

using namespace Support;

TEST(ListText, AndListsFollowTheLocale)
{
    using Join = std::string (*)(const std::vector<std::string>&, const Locale&);
    struct Case {
        // A function pointer lets rows for the narrow and the standard form share one table and
        // one loop.
        Join join;
        std::vector<std::string> items;
        const char* locale;
        std::string joined;
    };
    // Both forms must give an empty text for no items and return a single item untouched, even one
    // that holds a comma itself. Three items tell en_US from en_GB: only the first puts a comma
    // before "and".
    const Case cases[] = {
        // Narrow: no conjunction in English.
        {ListText::narrowAnd, {}, "en_US", ""},
        {ListText::narrowAnd, {"spare low"}, "en_US", "spare low"},
        {ListText::narrowAnd, {"spare low", "temperature"}, "en_US", "spare low, temperature"},
        {ListText::narrowAnd, {"spare low", "temperature", "read-only"}, "en_US", "spare low, temperature, read-only"},
        {ListText::narrowAnd, {"Ersatz knapp", "Temperatur"}, "de_DE", "Ersatz knapp und Temperatur"},
        // Standard: closed by the conjunction, with the locale's commas.
        {ListText::standardAnd, {}, "en_US", ""},
        {ListText::standardAnd, {"Watch from Tue, Oct 8"}, "en_US", "Watch from Tue, Oct 8"},
        {ListText::standardAnd, {"Watch", "Healthy"}, "en_US", "Watch and Healthy"},
        {ListText::standardAnd, {"Watch", "Warning", "Healthy"}, "en_US", "Watch, Warning, and Healthy"},
        {ListText::standardAnd, {"Watch", "Warning", "Healthy"}, "en_GB", "Watch, Warning and Healthy"},
        {ListText::standardAnd, {"Beobachten", "Warnung"}, "de_DE", "Beobachten und Warnung"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.join(c.items, Locale{c.locale}), c.joined) << c.locale << ": " << c.joined;
}
