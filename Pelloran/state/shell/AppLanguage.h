#pragma once

#include "Platform/defaults/UserDefaults.h"
#include "Support/Locale.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Pelloran {

// The language the application shows itself in, when the user chose one
// other than the desktop's. The choice is stored as "AppleLanguages" (an
// array holding the one code) in the application's settings and read at the
// next launch; it is mirrored as "appLanguage" in the settings shared with
// the widget. Codes are written as in the table ("zh-Hans"); the process's
// language identifiers use "_" ("zh_Hans"), and the two are compared alike.
namespace AppLanguage {

// The ten offered languages in menu order: code and name in the language itself.
const std::vector<std::pair<std::string, std::string>>& supported();
// The name of a supported code, or nothing.
std::optional<std::string> name(std::string_view code);

// The supported code for a settings domain's first "AppleLanguages" entry: the
// first code equal to the entry or a prefix of it followed by "-" or "_"
// ("fr-CA" gives fr, "zh-Hans-CN" gives zh-Hans); nothing for an absent,
// malformed or empty list, or an unsupported entry.
std::optional<std::string> match(const nlohmann::json& domain);

// The choice stored in the application's own settings (stored values only).
std::optional<std::string> chosen(const Platform::UserDefaults& application);

// Stores a supported code, or removes the override for nothing or an unsupported code.
void apply(const std::optional<std::string>& code, Platform::UserDefaults& application, Platform::UserDefaults* group);

// The desktop's preferred languages, most wanted first, from the environment
// (LANGUAGE, then LC_ALL, LC_MESSAGES, LANG), as codes with "-" ("de-AT");
// empty in the C locale.
std::vector<std::string> systemList();

// The localisation of `available` that the preferences pick: for each
// preference in order, an exact match, then its shorter forms ("zh-Hans-CN",
// "zh-Hans", "zh"), then the same for the preference with its likely script
// and region filled in ("zh-CN" is zh-Hans-CN, "zh-TW" zh-Hant-TW); "Base"
// never counts; "en" when nothing matches.
std::string resolve(const std::vector<std::string>& preferences, std::vector<std::string> available);

// The application's localisations: the languages its catalogs are in ("en", "de", "zh_Hans").
std::vector<std::string> available();

// The localisation a process of the application runs in: the choice resolved
// against the application's localisations when one is made, else the
// desktop's languages (`systemList`) resolved against them.
std::string running(const std::optional<std::string>& chosen);

// The locale numbers, dates, times of day, durations and byte counts are
// written in: the localisation's language with the region of the desktop's
// locale ("ja" with de_DE gives ja_DE), as a localised application's locale
// is; a localisation naming its own region keeps it. A desktop in the C
// locale (none) has no region to lend: "fr" stays "fr", and writes the
// French 24-hour clock, where the English fallback's US would give it a
// 12-hour one.
Support::Locale locale(std::string_view localization, const std::optional<Support::Locale>& desktop);

// Makes a localisation the process's language, and its locale (`locale` of
// the desktop's) the process's locale, for every text looked up and every
// number formatted from now on.
void use(std::string_view localization);

// The running language of the application, from its stored choice, made the
// process's language and locale; the launch calls it first.
void applyAtLaunch(const Platform::UserDefaults& application);

// The choice as mirrored in the settings shared with the widget and the
// command-line front ("appLanguage"), read without changing the file: nothing
// when the file is missing or damaged or holds no supported code.
std::optional<std::string> sharedChoice(const std::filesystem::path& groupSettings);

} // namespace AppLanguage

// What the language row shows: the choice, the language the application runs
// in now, what it would run in with "Same as Mac", and what it has.
struct LanguageSetting {
    std::optional<std::string> chosen;
    std::string running;
    std::string macOSPick;
    std::vector<std::string> available;

    struct Option {
        std::optional<std::string> language; // none: follow the desktop
        std::string name;
        // The code, or "mac" for the option without one.
        std::string identity() const { return language.value_or("mac"); }
        bool operator==(const Option&) const = default;
    };

    // Read now: the stored choice, the process's language, the desktop's
    // languages and the application's own catalogs.
    static LanguageSetting current(const Platform::UserDefaults& application);
    // "Same as Mac" first, then the ten languages in table order.
    static std::vector<Option> options();

    // True when the language the choice leads to differs from the running one.
    bool needsRestart() const;
    // The row's detail line.
    std::string detail() const;
    // The row's title and its restart button.
    static std::string title();
    static std::string restartTitle();

    bool operator==(const LanguageSetting&) const = default;
};

enum class LayoutDirection { leftToRight, rightToLeft };

// The direction of a localisation's script ("ar" is right to left). Whether
// views space their letters out in a language is the kit's one rule,
// `usesTracking` (Pelloran/rules/catalog/LetterTracking.h); for the running
// language, `appUsesTracking`.
LayoutDirection layoutDirection(std::string_view localization);
// The direction of the language the process runs in: every page, panel,
// card and widget is laid out in it.
LayoutDirection appLayoutDirection();

} // namespace Pelloran
