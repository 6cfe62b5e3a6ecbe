#pragma once

#include <optional>
#include <string>

namespace Support {

// A locale by its ICU identifier ("en_US", "de_DE", "ar_EG"), for formatting numbers.
struct Locale {
    std::string identifier = "en_US";

    static Locale english() { return Locale{"en_US"}; }
    // The user's locale: the process override when one is set, else the
    // environment (LC_ALL, LC_NUMERIC, LANG); "C" and "POSIX" mean English.
    // Read afresh on every call, so a change takes effect at the next formatting.
    static Locale current();

    bool operator==(const Locale&) const = default;
};

// The process's language and locale choices.
namespace Localization {

// The language texts are looked up in: the override when one is set, else the
// environment (LANGUAGE's first entry, LC_ALL, LC_MESSAGES, LANG); "C", "POSIX"
// and nothing mean English. Identifiers look like "de", "pt_BR", "ar".
std::string language();
void setLanguage(std::optional<std::string> language);

void setLocale(std::optional<Locale> locale);

// The desktop's locale, from the environment alone (LC_ALL, LC_NUMERIC,
// LANG), whatever the process override: nothing in the C or POSIX locale or
// when none is set, where `Locale::current` falls back to English.
std::optional<Locale> desktopLocale();

// The identifier part of a POSIX locale name: "de_DE.UTF-8@euro" → "de_DE";
// "C", "POSIX" and "" give nothing.
std::optional<std::string> localeIdentifier(const std::string& posixName);

} // namespace Localization

} // namespace Support
