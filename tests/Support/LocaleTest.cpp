/*
 * Checks how a locale and a language are derived from POSIX environment variables, and that
 * explicit settings beat them. The settings are global to the process, so the second test clears
 * them, varies the environment in two blocks, and ends by setting English again.
 */
#include "Support/Locale.h"

#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

using namespace Support;
using TestSupport::ScopedEnvironment;

TEST(Locale, ReadsIdentifiersFromPosixNames)
{
    // The encoding after the dot and the modifier after the at sign are dropped, and a hyphen
    // becomes an underscore. Names that carry no language, and text that is no locale name, give
    // nullopt.
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"de_DE.UTF-8", "de_DE"}, {"en_US", "en_US"},    {"sr_RS@latin", "sr_RS"}, {"pt-BR", "pt_BR"},
        {"C", std::nullopt},      {"C.UTF-8", std::nullopt}, {"POSIX", std::nullopt}, {"", std::nullopt},
        {"../../etc", std::nullopt},
    };
    for (const auto& [name, identifier] : cases) EXPECT_EQ(Localization::localeIdentifier(name), identifier) << name;
}

TEST(Locale, ComesFromTheEnvironmentUnlessOverridden)
{
    // With an override still in place the environment would not be consulted, and the checks below
    // would test nothing.
    Localization::setLocale(std::nullopt);
    Localization::setLanguage(std::nullopt);
    {
        ScopedEnvironment all("LC_ALL", std::nullopt), numeric("LC_NUMERIC", std::nullopt),
            messages("LC_MESSAGES", std::nullopt), language("LANGUAGE", "fr:de"), lang("LANG", "C");
        EXPECT_EQ(Locale::current(), Locale::english());
        EXPECT_EQ(Localization::language(), "en"); // LANGUAGE is ignored in the C locale
    }
    {
        ScopedEnvironment all("LC_ALL", std::nullopt), numeric("LC_NUMERIC", "de_DE.UTF-8"),
            messages("LC_MESSAGES", std::nullopt), language("LANGUAGE", "fr:de"), lang("LANG", "en_GB.UTF-8");
        // LC_NUMERIC decides the locale ahead of LANG, while the language is the first entry of
        // LANGUAGE, so the two can differ.
        EXPECT_EQ(Locale::current().identifier, "de_DE");
        EXPECT_EQ(Localization::language(), "fr");
        Localization::setLanguage(std::string("ar"));
        Localization::setLocale(Locale{"ar_EG"});
        EXPECT_EQ(Localization::language(), "ar");
        EXPECT_EQ(Locale::current().identifier, "ar_EG");
    }
    // Leaves fixed English overrides behind, so tests that run later in this process do not depend
    // on the machine's environment.
    Localization::setLocale(Locale::english());
    Localization::setLanguage(std::string("en"));
}
