/*
 * Turns the settings text into a threshold and back: decode() passes the number through
 * lowSpacePercentInUse(), encode() writes the field as it stands.
 */
#include "Pelloran/state/shell/WidgetSettings.h"

#include "Platform/Paths.h"
#include "Support/JsonReader.h"

#include <nlohmann/json.hpp>

namespace Pelloran {

std::filesystem::path WidgetSettings::path() { return Platform::Paths::groupContainer() / "widget-settings.json"; }

std::int64_t WidgetSettings::lowSpacePercentInUse(std::int64_t value)
{
    // Replaced, not clamped: 50 stays 50, but 0 and 51 both give 10.
    return value >= 1 && value <= 50 ? value : fallbackLowSpacePercent;
}

bool WidgetSettings::decode(std::string_view text, WidgetSettings& settings)
{
    // With exceptions off, malformed text gives a discarded value instead of a throw, and
    // `settings` stays untouched.
    const auto document = nlohmann::json::parse(text, nullptr, false);
    if (document.is_discarded() || !document.is_object()) return false;
    settings.lowSpacePercent = fallbackLowSpacePercent;
    if (const auto member = document.find("lowSpacePercent"); member != document.end()) {
        if (const auto value = Support::jsonInt64(*member)) settings.lowSpacePercent = lowSpacePercentInUse(*value);
    }
    return true;
}

std::string WidgetSettings::encode() const { return nlohmann::json{{"lowSpacePercent", lowSpacePercent}}.dump(); }

} // namespace Pelloran
