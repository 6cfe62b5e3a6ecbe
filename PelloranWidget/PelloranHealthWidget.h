#pragma once

#include "Pelloran/widgetmodel/WidgetFamily.h"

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

// The widget process speaks the language chosen in the application: the
// "appLanguage" the application shares, when it is one of the ten it offers
// (compared exactly), becomes this process's language; anything else, or no
// shared settings, leaves the desktop's language. Gives whether the language
// changed. Runs once at start, before any text is looked up.
bool applyAppLanguage(const Platform::UserDefaults* shared);

// The settings the application shares, read into memory without ever
// changing the file (not even moving a damaged one aside: it is the
// application's). Nothing when the file is missing or cannot be used.
std::unique_ptr<Platform::UserDefaults> readSharedDefaults(const std::filesystem::path& path);

} // namespace Pelloran
