/*
 * Stores the chosen language in user defaults, works out which language the system would give, and
 * resolves both against the languages that have texts. A choice travels from apply into the
 * defaults, back out through chosen and match, and into the localization layer in applyAtLaunch.
 * Since apply does not touch the running localization, a new choice shows only after a restart,
 * and LanguageSetting compares the two to tell when one is due. Codes are handled with dashes here
 * and turned to underscores where the localization layer or ICU takes them.
 */
#include "Pelloran/shell/AppLanguage.h"

#include "Pelloran/catalog/PelloranText.h"
#include "Support/Locale.h"

#include <unicode/uloc.h>

#include <algorithm>
#include <cstdlib>

namespace Pelloran {

namespace {

// Holds a list of codes in the application's defaults, while the key below holds one plain string
// in the group's.
constexpr const char* overrideKey = "AppleLanguages";
constexpr const char* groupKey = "appLanguage";

// "zh_Hans_CN" and "zh-Hans-CN" alike, as "zh-Hans-CN".
std::string dashed(std::string_view code)
{
    std::string text(code);
    std::replace(text.begin(), text.end(), '_', '-');
    return text;
}

// Changes ASCII letters only, so the result does not depend on the C locale as std::tolower's
// does.
char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Treats case and the two separators as equal: "zh_hans" and "zh-Hans" are the same code.
bool sameCode(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const char x = a[i] == '_' ? '-' : lowerAscii(a[i]);
        const char y = b[i] == '_' ? '-' : lowerAscii(b[i]);
        if (x != y) return false;
    }
    return true;
}

} // namespace

namespace AppLanguage {

const std::vector<std::pair<std::string, std::string>>& supported()
{
    // The order here is the order in which options() lists the languages. No code is another one's
    // prefix up to a dash, so match gives the same answer in any order.
    static const std::vector<std::pair<std::string, std::string>> table{
        {"en", "English"},          {"de", "Deutsch"},
        {"es", "Español"},          {"fr", "Français"},
        {"ja", "日本語"},           {"ko", "한국어"},
        {"zh-Hans", "简体中文"},    {"hi", "हिन्दी"},
        {"th", "ไทย"},              {"ar", "العربية"},
    };
    return table;
}

// Exact and case-sensitive, unlike sameCode: "zh_Hans" has no name here.
std::optional<std::string> name(std::string_view code)
{
    for (const auto& [each, text] : supported()) {
        if (each == code) return text;
    }
    return std::nullopt;
}

// Only the first entry decides, but one entry that is not a string voids the whole list.
std::optional<std::string> match(const nlohmann::json& domain)
{
    if (!domain.is_object()) return std::nullopt;
    const auto list = domain.find(overrideKey);
    if (list == domain.end() || !list->is_array() || list->empty()) return std::nullopt;
    if (!std::all_of(list->begin(), list->end(), [](const nlohmann::json& entry) { return entry.is_string(); })) {
        return std::nullopt;
    }
    const std::string entry = dashed(list->front().get<std::string>());
    for (const auto& [code, text] : supported()) {
        // The added dash keeps the match on whole subtags: "zh-Hans-CN" gives "zh-Hans", while
        // "zh-TW" gives nothing and "den" does not pass for "de".
        if (entry == code || entry.rfind(code + "-", 0) == 0) return code;
    }
    return std::nullopt;
}

std::optional<std::string> chosen(const Platform::UserDefaults& application)
{
    return match(application.storedValues());
}

// No code and an unsupported code end alike: both keys are removed, and the system's language
// counts again. The group may be null.
void apply(const std::optional<std::string>& code, Platform::UserDefaults& application, Platform::UserDefaults* group)
{
    if (code && name(*code)) {
        application.set(overrideKey, nlohmann::json::array({*code}));
        if (group) group->set(groupKey, *code);
        return;
    }
    application.remove(overrideKey);
    if (group) group->remove(groupKey);
}

// The languages the environment asks for, best first and without duplicates. With LANG=de_DE and
// LANGUAGE=fr:de the list is "fr", "de", "de-DE".
std::vector<std::string> systemList()
{
    std::vector<std::string> list;
    auto add = [&list](const std::string& posixName) {
        if (auto identifier = Support::Localization::localeIdentifier(posixName)) {
            const std::string code = dashed(*identifier);
            if (std::find(list.begin(), list.end(), code) == list.end()) list.push_back(code);
        }
    };
    std::optional<std::string> locale;
    // The first variable that is set and not empty wins, even if its value then turns out to name
    // no locale.
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value && *value) {
            locale = value;
            break;
        }
    }
    // As gettext does, LANGUAGE counts only outside the C locale.
    if (!locale || !Support::Localization::localeIdentifier(*locale)) return list;
    if (const char* languages = std::getenv("LANGUAGE")) {
        std::string_view rest(languages);
        while (!rest.empty()) {
            const auto colon = rest.find(':');
            add(std::string(rest.substr(0, colon)));
            if (colon == std::string_view::npos) break;
            rest.remove_prefix(colon + 1);
        }
    }
    // The locale itself comes last, as the fallback behind the LANGUAGE entries.
    add(*locale);
    return list;
}

// Shortens each preference subtag by subtag before trying the next, so "zh-Hans-CN" is tried as
// itself, then "zh-Hans", then "zh". A shortened first preference therefore beats an exact second
// one. The result has the spelling used in `available`, or is "en" when nothing fits.
std::string resolve(const std::vector<std::string>& preferences, std::vector<std::string> available)
{
    available.erase(std::remove(available.begin(), available.end(), "Base"), available.end());
    for (const auto& preference : preferences) {
        std::string candidate = dashed(preference);
        while (!candidate.empty()) {
            for (const auto& localization : available) {
                if (sameCode(localization, candidate)) return localization;
            }
            const auto dash = candidate.rfind('-');
            if (dash == std::string::npos) break;
            candidate.resize(dash);
        }
    }
    return "en";
}

// Without a stored choice the localization layer is left as it is.
void applyAtLaunch(const Platform::UserDefaults& application)
{
    if (const auto code = chosen(application)) {
        std::string identifier = *code;
        std::replace(identifier.begin(), identifier.end(), '-', '_');
        Support::Localization::setLanguage(identifier);
    }
}

} // namespace AppLanguage

LanguageSetting LanguageSetting::current(const Platform::UserDefaults& application)
{
    LanguageSetting setting;
    setting.available = texts().languages();
    setting.chosen = AppLanguage::chosen(application);
    // Resolved against the same list as the other languages, so needsRestart can compare plain
    // strings.
    setting.running = AppLanguage::resolve({Support::Localization::language()}, setting.available);
    setting.macOSPick = AppLanguage::resolve(AppLanguage::systemList(), setting.available);
    return setting;
}

std::vector<LanguageSetting::Option> LanguageSetting::options()
{
    // The first option has no code, which apply takes as the wish to follow the system.
    std::vector<Option> options{{std::nullopt, text("Same as Mac")}};
    for (const auto& [code, name] : AppLanguage::supported()) options.push_back({code, name.empty() ? code : name});
    return options;
}

// With "de" chosen and "en" running this is true; with nothing chosen, the system's pick is
// compared instead.
bool LanguageSetting::needsRestart() const
{
    const std::string target = chosen ? AppLanguage::resolve({*chosen}, available) : macOSPick;
    return target != running;
}

std::string LanguageSetting::detail() const
{
    return needsRestart() ? text("Pelloran switches language when it restarts.") : text("The language Pelloran uses.");
}

std::string LanguageSetting::title() { return text("Language"); }

std::string LanguageSetting::restartTitle() { return text("Restart Pelloran"); }

LayoutDirection layoutDirection(std::string_view localization)
{
    std::string identifier(localization);
    std::replace(identifier.begin(), identifier.end(), '-', '_');
    return uloc_isRightToLeft(identifier.c_str()) ? LayoutDirection::rightToLeft : LayoutDirection::leftToRight;
}

} // namespace Pelloran
