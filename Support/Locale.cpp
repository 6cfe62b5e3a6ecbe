/*
 * Decides the language for texts and the locale for formatting, each from a process override or
 * else from environment variables. The overrides sit behind one mutex: setters replace them and
 * getters copy them out under the lock, then let it go before turning to the environment. Names
 * taken from the environment pass through `localeIdentifier`, which either cleans them or rejects
 * them.
 */
#include "Support/Locale.h"

#include <cstdlib>
#include <mutex>
#include <string_view>

namespace Support {

namespace {

struct Overrides {
    std::mutex mutex;
    std::optional<std::string> language;
    std::optional<Locale> locale;
};

Overrides& overrides()
{
    // Built on first use, so a call made while other static objects are being set up still finds
    // it ready.
    static Overrides shared;
    return shared;
}

std::optional<std::string> environment(const char* name)
{
    const char* value = std::getenv(name);
    // A variable set to the empty text counts as unset, so the next name in a list gets its turn.
    if (!value || !*value) return std::nullopt;
    return std::string(value);
}

// The first variable of the list that is set decides, as POSIX does.
std::optional<std::string> firstSet(std::initializer_list<const char*> names)
{
    for (const char* name : names) {
        if (auto value = environment(name)) return value;
    }
    return std::nullopt;
}

} // namespace

namespace Localization {

std::optional<std::string> localeIdentifier(const std::string& posixName)
{
    std::string name = posixName.substr(0, posixName.find_first_of(".@"));
    if (name.empty() || name == "C" || name == "POSIX") return std::nullopt;
    // One odd character rejects the whole name; "pt-BR" passes and becomes "pt_BR" below.
    for (char c : name) {
        const bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
        if (!allowed) return std::nullopt;
    }
    for (char& c : name) {
        if (c == '-') c = '_';
    }
    return name;
}

std::string language()
{
    {
        std::lock_guard lock(overrides().mutex);
        if (overrides().language) return *overrides().language;
    }
    const auto locale = firstSet({"LC_ALL", "LC_MESSAGES", "LANG"});
    const auto identifier = locale ? localeIdentifier(*locale) : std::nullopt;
    // gettext ignores LANGUAGE in the C locale; so do we.
    if (!identifier) return "en";
    if (const char* list = std::getenv("LANGUAGE")) {
        const std::string_view entries(list);
        // Just the first entry counts: "de:fr" gives "de". If that entry is unusable, the locale's
        // own identifier is the answer, not the second entry.
        if (auto first = localeIdentifier(std::string(entries.substr(0, entries.find(':'))))) return *first;
    }
    return *identifier;
}

void setLanguage(std::optional<std::string> language)
{
    std::lock_guard lock(overrides().mutex);
    overrides().language = std::move(language);
}

void setLocale(std::optional<Locale> locale)
{
    std::lock_guard lock(overrides().mutex);
    overrides().locale = std::move(locale);
}

std::optional<Locale> desktopLocale()
{
    const auto posix = firstSet({"LC_ALL", "LC_NUMERIC", "LANG"});
    if (!posix) return std::nullopt;
    const auto identifier = localeIdentifier(*posix);
    // A variable that is set but names no locale ends the search: with LC_ALL=C, LANG is not
    // consulted.
    if (!identifier) return std::nullopt;
    return Locale{*identifier};
}

} // namespace Localization

Locale Locale::current()
{
    {
        std::lock_guard lock(overrides().mutex);
        if (overrides().locale) return *overrides().locale;
    }
    return Localization::desktopLocale().value_or(english());
}

} // namespace Support
