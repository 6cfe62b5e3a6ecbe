#pragma once

#include "Pelloran/state/widgetmodel/WidgetFamily.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Platform {
class UserDefaults;
}

namespace Pelloran {

// The one widget the widget process offers: its fixed description, as the
// widget gallery and the widget's settings show it.
namespace PelloranHealthWidget {

inline constexpr const char* kind = "com.tamsel.pelloran.health";

std::string displayName(); // "Drive health"
std::string description(); // "A drive’s health at a glance: …"
// Small, medium and large, in that order.
const std::vector<WidgetFamily>& supportedFamilies();

// The family's name in the widget process's settings file ("systemSmall", …).
std::string familyRawValue(WidgetFamily family);
std::optional<WidgetFamily> familyFromRawValue(const std::string& text);

} // namespace PelloranHealthWidget

// The language chosen in the application as it shares it ("appLanguage"),
// when it is one of the ten it offers (compared exactly); else nothing.
std::optional<std::string> storedAppLanguage(const Platform::UserDefaults* shared);

// The widget process speaks the language the application runs in: the
// shared choice, resolved against the catalogs as the application resolves
// it, becomes this process's language and locale; without a choice (or
// without shared settings) nothing changes here, and the start resolves the
// desktop's languages as the application does. Gives whether the language
// changed. Runs once at start, before any text is looked up.
bool applyAppLanguage(const Platform::UserDefaults* shared);

// The settings the application shares, read into memory without ever
// changing the file (not even moving a damaged one aside: it is the
// application's). Nothing when the file is missing or cannot be used.
std::unique_ptr<Platform::UserDefaults> readSharedDefaults(const std::filesystem::path& path);

} // namespace Pelloran
