#pragma once

#include "Pelloran/state/widgetmodel/WidgetChoice.h"
#include "Pelloran/state/widgetmodel/WidgetFamily.h"
#include "Pelloran/state/widgetmodel/WidgetStat.h"
#include "PelloranWidget/WidgetDriveChoices.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

namespace Pelloran {

// A drive as the widget's settings offer it: its key, its name and the line
// under it, shown verbatim.
struct DriveEntity {
    std::string id;
    std::string name;
    std::string detail;
    bool operator==(const DriveEntity&) const = default;
};

// What the person set for one placed widget: the drive (none: the computer's
// own), the small widget's stat, the medium and large widgets' three stats,
// and whether it keeps its health colours under a tinting desktop. The
// settings file keeps it per widget, stats by their raw values.
struct DriveWidgetIntent {
    enum class Parameter { drive, stat, first, second, third, fullColor };

    std::optional<DriveEntity> drive;
    WidgetStat stat = WidgetStat::healthScore;
    WidgetStat first = WidgetStat::temperature;
    WidgetStat second = WidgetStat::dataWritten;
    WidgetStat third = WidgetStat::powerOnHours;
    bool fullColor = true;

    static std::string title(); // "Drive health"
    static std::string parameterTitle(Parameter parameter);
    // Small: drive, stat, full colour; medium and large: drive, the three stats, full colour.
    static std::vector<Parameter> parameterSummary(WidgetFamily family);

    // The choice the timeline builds an entry for; always three stats.
    WidgetChoice choice() const;

    nlohmann::json toJson() const;
    // Lenient, as a widget's stored settings are: an unknown stat or a
    // mistyped value keeps that parameter's default.
    static DriveWidgetIntent fromJson(const nlohmann::json& json);

    bool operator==(const DriveWidgetIntent&) const = default;
};

// How the stats are offered in the settings.
std::string statSettingTitle(WidgetStat stat);
std::optional<std::string> statSettingSubtitle(WidgetStat stat);

// The drives the settings offer, asked afresh on every call.
namespace DriveQuery {

DriveEntity entity(const WidgetTimeline::DriveChoice& choice);
// One entity per identifier, in order: the listed drive with that key, else
// "Drive not connected" under the identifier, so a chosen drive is never dropped.
std::vector<DriveEntity> entities(const std::vector<std::string>& identifiers, const WidgetTimeline::Sources& sources);
std::vector<DriveEntity> suggestedEntities(const WidgetTimeline::Sources& sources);
// The computer's own drive, when the list has it.
std::optional<DriveEntity> defaultResult(const WidgetTimeline::Sources& sources);

// The same, from a list asked for once (the settings dialog asks once per showing).
std::vector<DriveEntity> entities(const std::vector<std::string>& identifiers,
                                  const std::vector<WidgetTimeline::DriveChoice>& choices);
std::optional<DriveEntity> defaultResult(const std::vector<WidgetTimeline::DriveChoice>& choices);

} // namespace DriveQuery

} // namespace Pelloran
