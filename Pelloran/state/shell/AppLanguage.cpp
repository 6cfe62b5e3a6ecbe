/*
 * Turns the user's stored choice, or failing that the desktop's environment, into one of the
 * languages the catalogs have, and makes it the process's language and locale. At launch the
 * choice is read, resolved and put to use in that order; storing a new choice changes the settings
 * alone, so it shows at the next launch. Codes are held with "-" while the process's identifiers
 * use "_", so matching converts first or treats both alike. LanguageSetting runs the same
 * resolution on a snapshot to tell whether a restart would change the language.
 */
#include "Pelloran/state/shell/AppLanguage.h"

#include "Pelloran/rules/catalog/PelloranText.h"
#include "Support/JsonFile.h"
#include "Support/Locale.h"

#include <unicode/uloc.h>

#include <algorithm>
#include <cstdlib>

namespace Pelloran {

namespace {

constexpr const char* overrideKey = "AppleLanguages";
constexpr const char* groupKey = "appLanguage";

// "zh_Hans_CN" and "zh-Hans-CN" alike, as "zh-Hans-CN".
std::string dashed(std::string_view code)
{
    std::string text(code);
    std::replace(text.begin(), text.end(), '_', '-');
    return text;
}

char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Ignores ASCII case and takes "_" for "-", so "zh_hans" equals "zh-Hans".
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

// A code with its likely script and region filled in ("zh-CN" → "zh-Hans-CN",
// "zh-TW" → "zh-Hant-TW", "ja" → "ja-Jpan-JP"), written with "-"; empty when
// ICU knows nothing of it.
std::string likely(std::string_view code)
{
    std::string identifier(code);
    std::replace(identifier.begin(), identifier.end(), '-', '_');
    UErrorCode status = U_ZERO_ERROR;
    char full[ULOC_FULLNAME_CAPACITY] = {};
    uloc_addLikelySubtags(identifier.c_str(), full, sizeof full, &status);
    // ICU reports a result that exactly fills the buffer as a warning, which U_FAILURE lets
    // through; without the second test dashed would read past an unterminated array.
    if (U_FAILURE(status) || status == U_STRING_NOT_TERMINATED_WARNING) return {};
    return dashed(full);
}

} // namespace

namespace AppLanguage {

const std::vector<std::pair<std::string, std::string>>& supported()
{
    static const std::vector<std::pair<std::string, std::string>> table{
        {"en", "English"},          {"de", "Deutsch"},
        {"es", "Español"},          {"fr", "Français"},
        {"ja", "日本語"},           {"ko", "한국어"},
        {"zh-Hans", "简体中文"},    {"hi", "हिन्दी"},
        {"th", "ไทย"},              {"ar", "العربية"},
    };
    return table;
}

std::optional<std::string> name(std::string_view code)
{
    for (const auto& [each, text] : supported()) {
        if (each == code) return text;
    }
    return std::nullopt;
}

std::optional<std::string> match(const nlohmann::json& domain)
{
    if (!domain.is_object()) return std::nullopt;
    const auto list = domain.find(overrideKey);
    if (list == domain.end() || !list->is_array() || list->empty()) return std::nullopt;
    // One entry that is not a string voids the whole list, even when the first entry is good.
    if (!std::all_of(list->begin(), list->end(), [](const nlohmann::json& entry) { return entry.is_string(); })) {
        return std::nullopt;
    }
    const std::string entry = dashed(list->front().get<std::string>());
    for (const auto& [code, text] : supported()) {
        // The added "-" keeps a code from matching the start of a longer one: "de-AT" begins with
        // "de-", "den" does not. Case counts here, unlike in sameCode.
        if (entry == code || entry.rfind(code + "-", 0) == 0) return code;
    }
    return std::nullopt;
}

std::optional<std::string> chosen(const Platform::UserDefaults& application)
{
    return match(application.storedValues());
}

void apply(const std::optional<std::string>& code, Platform::UserDefaults& application, Platform::UserDefaults* group)
{
    // The name lookup admits supported codes only, in their exact spelling, so what is written is
    // something match can read back.
    if (code && name(*code)) {
        application.set(overrideKey, nlohmann::json::array({*code}));
        if (group) group->set(groupKey, *code);
        return;
    }
    application.remove(overrideKey);
    if (group) group->remove(groupKey);
}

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
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(variable);
        // An empty variable counts as unset, so the search moves on to the next.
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
            // With "de:en" the first pass adds "de" and cuts three characters; the second finds no
            // colon, takes all of "en" and stops.
            add(std::string(rest.substr(0, colon)));
            if (colon == std::string_view::npos) break;
            rest.remove_prefix(colon + 1);
        }
    }
    // The locale goes last, since LANGUAGE outranks it; add drops it if it is already listed.
    add(*locale);
    return list;
}

std::string resolve(const std::vector<std::string>& preferences, std::vector<std::string> available)
{
    available.erase(std::remove(available.begin(), available.end(), "Base"), available.end());
    // Cuts the candidate at its last "-" until something fits, and returns the spelling used in
    // available, not the candidate's. An empty candidate, as likely gives on failure, finds
    // nothing.
    const auto shortening = [&available](std::string candidate) -> std::optional<std::string> {
        while (!candidate.empty()) {
            for (const auto& localization : available) {
                if (sameCode(localization, candidate)) return localization;
            }
            const auto dash = candidate.rfind('-');
            if (dash == std::string::npos) break;
            candidate.resize(dash);
        }
        return std::nullopt;
    };
    // Preferences form the outer loop, so a shorter form of the first beats an exact match of the
    // second. With "zh-CN" against "en" and "zh_Hans", "zh-CN" and "zh" fail; the filled-in
    // "zh-Hans-CN" is cut to "zh-Hans" and gives "zh_Hans".
    for (const auto& preference : preferences) {
        if (auto found = shortening(dashed(preference))) return *found;
        if (auto found = shortening(likely(preference))) return *found;
    }
    return "en";
}

std::vector<std::string> available() { return texts().languages(); }

std::string running(const std::optional<std::string>& chosen)
{
    // A choice without a catalog ends in "en"; the desktop's languages are not tried for it.
    return chosen ? resolve({*chosen}, available()) : resolve(systemList(), available());
}

Support::Locale locale(std::string_view localization, const std::optional<Support::Locale>& desktop)
{
    std::string identifier(localization);
    std::replace(identifier.begin(), identifier.end(), '-', '_');
    if (identifier.empty()) identifier = "en";
    UErrorCode status = U_ZERO_ERROR;
    char own[ULOC_COUNTRY_CAPACITY] = {};
    uloc_getCountry(identifier.c_str(), own, sizeof own, &status);
    // ICU succeeds with an empty string when no region is named, so the first character is tested
    // too. A script is no region: "zh_Hans" goes on, and with de_DE becomes "zh_Hans_DE".
    if (U_SUCCESS(status) && own[0]) return Support::Locale{identifier};
    if (!desktop) return Support::Locale{identifier};
    status = U_ZERO_ERROR;
    char region[ULOC_COUNTRY_CAPACITY] = {};
    uloc_getCountry(desktop->identifier.c_str(), region, sizeof region, &status);
    if (U_FAILURE(status) || !region[0]) return Support::Locale{identifier};
    return Support::Locale{identifier + "_" + region};
}

void use(std::string_view localization)
{
    std::string identifier(localization);
    std::replace(identifier.begin(), identifier.end(), '-', '_');
    // The desktop's own locale, not the English one the process falls back to without it.
    const auto desktop = Support::Localization::desktopLocale();
    Support::Localization::setLanguage(identifier);
    Support::Localization::setLocale(locale(identifier, desktop));
}

void applyAtLaunch(const Platform::UserDefaults& application) { use(running(chosen(application))); }

std::optional<std::string> sharedChoice(const std::filesystem::path& groupSettings)
{
    constexpr std::uintmax_t maxBytes = 1024 * 1024;
    const auto bytes = Support::JsonFile::readBytes(groupSettings, maxBytes);
    if (!bytes.ok() || !bytes.value()) return std::nullopt;
    // With exceptions turned off, broken JSON comes back as a discarded value instead of throwing.
    const auto document = nlohmann::json::parse(**bytes, nullptr, false);
    if (document.is_discarded()) return std::nullopt;
    std::string problem;
    const auto decoded = Platform::UserDefaults::decode(document, &problem);
    if (!decoded) return std::nullopt;
    const auto values = decoded->document.find("values");
    if (values == decoded->document.end() || !values->is_object()) return std::nullopt;
    const auto stored = values->find(groupKey);
    // The type is tested before get, which throws on anything but a string.
    if (stored == values->end() || !stored->is_string() || !name(stored->get<std::string>())) return std::nullopt;
    return stored->get<std::string>();
}

} // namespace AppLanguage

LanguageSetting LanguageSetting::current(const Platform::UserDefaults& application)
{
    LanguageSetting setting;
    setting.available = texts().languages();
    setting.chosen = AppLanguage::chosen(application);
    // The process's identifier is resolved too, so that it has the catalog's spelling and
    // needsRestart can compare plain strings.
    setting.running = AppLanguage::resolve({Support::Localization::language()}, setting.available);
    setting.macOSPick = AppLanguage::resolve(AppLanguage::systemList(), setting.available);
    return setting;
}

std::vector<LanguageSetting::Option> LanguageSetting::options()
{
    std::vector<Option> options{{std::nullopt, text("Same as Mac")}};
    for (const auto& [code, name] : AppLanguage::supported()) options.push_back({code, name.empty() ? code : name});
    return options;
}

bool LanguageSetting::needsRestart() const
{
    // Picking the language the desktop already leads to needs no restart: with "de" running and
    // macOSPick "de", both "de" and no choice give false.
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
    // ICU works out the script from the language when the code names none, so "ar" is enough.
    return uloc_isRightToLeft(identifier.c_str()) ? LayoutDirection::rightToLeft : LayoutDirection::leftToRight;
}

LayoutDirection appLayoutDirection() { return layoutDirection(Support::Localization::language()); }

} // namespace Pelloran
