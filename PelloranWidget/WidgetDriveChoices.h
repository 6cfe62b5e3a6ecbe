#pragma once

#include "Pelloran/state/widgetmodel/WidgetTimeline.h"

#include <string>
#include <vector>

namespace Pelloran::WidgetTimeline {

// One drive the widget's drive picker offers.
struct DriveChoice {
    std::string key;    // stored in the widget's settings: names the drive alone (SameDrive::nameAmong)
    std::string name;
    std::string detail; // how it is connected, or when it was last seen
    bool isMac = false; // the computer's own drive
    bool operator==(const DriveChoice&) const = default;
};

// The drives the picker offers now: the drives the widget would show (the
// application's fresh state, else the widget's own reading, hidden ones left
// out), the computer's own drive first; then the drives that are away, not
// hidden, last seen newest first: those the application lists as away
// (SharedState::isAway), each last seen when its record was, and the
// remembered drives that are no listed drive's own (SameDrive).
std::vector<DriveChoice> driveChoices(const Sources& sources);

} // namespace Pelloran::WidgetTimeline
