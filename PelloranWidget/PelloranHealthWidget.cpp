/*
 * Describes the widget to its host and brings the application's language choice into the widget's
 * process. The first part supplies the name, the description and the sizes, with their conversion
 * to and from text. In the second, readSharedDefaults() loads a defaults file into memory,
 * storedAppLanguage() takes a supported language from such defaults, and applyAppLanguage()
 * switches to it when needed. A null from the loader can be passed straight on, as it counts as no
 * choice.
 */
#include "PelloranWidget/PelloranHealthWidget.h"

#include "Pelloran/rules/catalog/PelloranText.h"
#include "Pelloran/state/shell/AppLanguage.h"
#include "Platform/defaults/UserDefaults.h"
#include "Support/JsonFile.h"
#include "Support/Locale.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace Pelloran {

namespace PelloranHealthWidget {

std::string displayName() { return text("Drive health"); }

std::string description() { return text("A drive’s health at a glance: the Mac’s SSD, or any drive you choose."); }

const std::vector<WidgetFamily>& supportedFamilies()
{
    static const std::vector<WidgetFamily> families{WidgetFamily::systemSmall, WidgetFamily::systemMedium,
                                                    WidgetFamily::systemLarge};
    return families;
}

std::string familyRawValue(WidgetFamily family)
{
    switch (family) {
    case WidgetFamily::systemSmall: return "systemSmall";
    case WidgetFamily::systemMedium: return "systemMedium";
    case WidgetFamily::systemLarge: return "systemLarge";
    case WidgetFamily::systemExtraLarge: return "systemExtraLarge";
    }
    return "systemLarge";
}

// Searches the supported families alone, so "systemExtraLarge" gives nothing although
// familyRawValue() can write it. The match is exact, including case.
std::optional<WidgetFamily> familyFromRawValue(const std::string& text)
{
    for (const auto family : supportedFamilies()) {
        if (familyRawValue(family) == text) return family;
    }
    return std::nullopt;
}

} // namespace PelloranHealthWidget

// Null defaults, a missing value and a language outside the supported table all give the same
// answer: no choice.
std::optional<std::string> storedAppLanguage(const Platform::UserDefaults* shared)
{
    if (!shared) return std::nullopt;
    const auto stored = shared->string("appLanguage");
    if (!stored) return std::nullopt;
    const auto& table = AppLanguage::supported();
    const bool offered = std::any_of(table.begin(), table.end(), [&](const auto& each) { return each.first == *stored; });
    return offered ? stored : std::nullopt;
}

// Returns true only when the language was switched by this call. False means either that there is
// no usable choice, which leaves the current language alone, or that it is already in use.
bool applyAppLanguage(const Platform::UserDefaults* shared)
{
    const auto choice = storedAppLanguage(shared);
    if (!choice) return false;
    // The application runs in the localisation its catalogs give the choice; so does the widget.
    const std::string running = AppLanguage::running(choice);
    if (Support::Localization::language() == running) return false;
    AppLanguage::use(running);
    return true;
}

// Gives null when the file cannot be read, is not JSON or does not decode. A file that decodes but
// has no "values" object gives empty defaults instead.
std::unique_ptr<Platform::UserDefaults> readSharedDefaults(const std::filesystem::path& path)
{
    // 1 MiB, or 1,048,576 bytes, is the limit passed to the read.
    constexpr std::uintmax_t maxBytes = 1024 * 1024;
    const auto bytes = Support::JsonFile::readBytes(path, maxBytes);
    if (!bytes.ok() || !bytes.value()) return nullptr;
    // With exceptions turned off, malformed JSON comes back as a discarded value, so it must be
    // tested before decoding.
    const auto document = nlohmann::json::parse(**bytes, nullptr, false);
    if (document.is_discarded()) return nullptr;
    std::string problem;
    const auto decoded = Platform::UserDefaults::decode(document, &problem);
    if (!decoded) return nullptr;
    auto defaults = std::make_unique<Platform::UserDefaults>(std::nullopt);
    if (const auto values = decoded->document.find("values"); values != decoded->document.end() && values->is_object()) {
        for (const auto& [key, value] : values->items()) defaults->set(key, value);
    }
    return defaults;
}

} // namespace Pelloran
