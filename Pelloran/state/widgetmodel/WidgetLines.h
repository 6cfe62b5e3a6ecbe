#pragma once

#include "Pelloran/rules/model/DriveSummary.h"
#include "Pelloran/rules/model/RAIDGroup.h"
#include "Pelloran/state/widgetmodel/HealthEntry.h"

#include <optional>
#include <string>
#include <vector>

// The one-line texts of the widget's views, worked out apart from drawing.
// Parts of a line are joined by the one joiner of lines of pieces, absent parts left out.
namespace Pelloran::WidgetLines {

// The small widget caption's status line: for a missing chosen drive when it
// was last seen (else "Not connected"); else the drive's as-of line; else its
// life left when the small stat is not life left; else its connection.
std::string captionStatus(const HealthEntry& entry, const DriveSummary& drive);

// The medium widget's line under the drive's name: "As of …", else the tier's
// name for a drive without life left, else its life left. (A missing drive's
// "Not connected" is drawn by the view.)
std::string mediumStatus(const HealthEntry& entry, const DriveSummary& drive);

// The large widget's line under the shown drive's name: for a missing drive
// when it was last seen (else "Not connected"); else its life left and
// "as of …" (or, without an as-of date, its forecast's left phrase).
std::string largeDetail(const HealthEntry& entry, const DriveSummary& drive);
// The same line's parts, in order, before they are joined: the view puts
// them on lines of their own where the joined line would be cut.
std::vector<std::string> largeDetailParts(const HealthEntry& entry, const DriveSummary& drive);

// The status of a drive in a list row: its life left (unless only the status
// is asked for), else "limited info" for a drive without health data, else
// its tier's name.
std::string rowStatus(const DriveSummary& drive, bool statusOnly);

// A drive row of the large widget's list: "USB · limited info",
// "Internal · 91% life left · 2 hours ago".
std::string driveRow(const DriveSummary& drive, const std::optional<std::string>& asOf, bool statusOnly = false);

// A RAID set's row: its level and member count, its status unless online,
// and the row status of its representative member: "Mirror of 2 · 87% life
// left", "Stripe of 2 · Degraded · Warning".
std::string raidRow(const RAIDGroup& group, bool statusOnly = false);

// Parts joined by the one joiner of lines of pieces, absent ones left out.
std::string joined(const std::vector<std::optional<std::string>>& parts);

} // namespace Pelloran::WidgetLines
