#pragma once

#include "Pelloran/rules/model/DriveSummary.h"
#include "Pelloran/state/widgetmodel/StatReading.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace Pelloran {

// The ten figures a widget can show of a drive, in the order the widget's
// settings offer them. Stored in a widget's configuration by its raw value
// (the case name), so the names never change.
enum class WidgetStat {
    healthScore,
    lifeLeft,
    temperature,
    freeSpace,
    dataWritten,
    powerOnHours,
    speedCeiling,
    smartStatus,
    forecast,
    volumes,
};

inline constexpr std::array<WidgetStat, 10> allWidgetStats{
    WidgetStat::healthScore, WidgetStat::lifeLeft,     WidgetStat::temperature, WidgetStat::freeSpace,
    WidgetStat::dataWritten, WidgetStat::powerOnHours, WidgetStat::speedCeiling, WidgetStat::smartStatus,
    WidgetStat::forecast,    WidgetStat::volumes,
};

std::string_view rawValue(WidgetStat stat);
// Exactly one of the ten case names; nothing for any other text.
std::optional<WidgetStat> widgetStatFromRawValue(std::string_view text);

// The stat's short caption in the user's language ("Health", "Temp", …);
// the views set it in capitals. "S.M.A.R.T." is the same in every language.
std::string caption(WidgetStat stat);

// The figure of the drive ready to draw, or nothing when the drive does not
// report it (the views then draw their dash).
std::optional<StatReading> reading(WidgetStat stat, const DriveSummary& drive);

} // namespace Pelloran
