#pragma once

#include "Pelloran/state/widgetmodel/WidgetTimeline.h"

#include <string>
#include <vector>

namespace Pelloran::WidgetTimeline {

// One drive the widget's drive picker offers.
struct DriveChoice {
    std::string key;    // stored in the widget's settings: names the drive alone (KnownDrives::nameAmong)
    std::string name;
    std::string detail; // how it is connected, or when it was last seen
    bool isMac = false; // the computer's own drive
    bool operator==(const DriveChoice&) const = default;
};

// The drives the picker offers now: the drives the widget would show (the
// application's fresh state, else the widget's own reading, hidden ones left
// out), the computer's own drive first; then the remembered drives that are
// not plugged in and not hidden, last seen newest first.
std::vector<DriveChoice> driveChoices(const Sources& sources);

} // namespace Pelloran::WidgetTimeline
