#pragma once

#include "Pelloran/state/widgetmodel/WidgetStat.h"

#include <optional>
#include <string>
#include <vector>

namespace Pelloran {

// What the person set up for one placed widget: the drive, the small
// widget's stat, the medium and large widgets' stats, and whether it keeps
// its health colours when the desktop tints widgets. A new widget shows the
// computer's own drive with its health score, or temperature, data written
// and power-on time, in full colour.
struct WidgetChoice {
    std::optional<std::string> driveKey;  // names the drive (SameDrive::answersTo); absent: the computer's own drive
    std::optional<std::string> driveName; // the chosen drive's name as configured, for when it is away
    WidgetStat stat = WidgetStat::healthScore;
    std::vector<WidgetStat> stats{WidgetStat::temperature, WidgetStat::dataWritten, WidgetStat::powerOnHours};
    bool fullColor = true;

    // One of the first three stats is the volumes stat: the medium and large
    // widgets then show volume bars in place of their stats.
    bool showsVolumes() const;

    bool operator==(const WidgetChoice&) const = default;
};

} // namespace Pelloran
