#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace Pelloran {

// The settings the widget reads from the shared container, widget-settings.json:
// one member, {"lowSpacePercent": 10}, written without spaces.
struct WidgetSettings {
    static constexpr std::int64_t fallbackLowSpacePercent = 10;

    std::int64_t lowSpacePercent = fallbackLowSpacePercent;

    // <group container>/widget-settings.json
    static std::filesystem::path path();

    // The threshold as the widget takes it: a whole number from 1 to 50, else 10.
    static std::int64_t lowSpacePercentInUse(std::int64_t value);

    // Reads the file's text: a missing or non-integer member, or one outside
    // 1 to 50, reads as 10. Nothing when the text is no JSON object at all.
    static bool decode(std::string_view text, WidgetSettings& settings);
    std::string encode() const;

    bool operator==(const WidgetSettings&) const = default;
};

} // namespace Pelloran
