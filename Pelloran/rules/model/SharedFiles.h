#pragma once

#include "Pelloran/rules/model/DriveSummary.h"
#include "Pelloran/rules/model/KnownDrives.h"
#include "Support/IsoDate.h"

#include <set>
#include <string>
#include <vector>

namespace Pelloran {

// The files the app publishes for its widget and command-line front after
// every refresh, in this order: shared-state.json (the drives shown),
// known-drives.json (merged with them), hidden-drives.json (only when its
// keys changed). Failures to write are dropped: the next refresh writes again.
namespace SharedFiles {

inline constexpr const char* sharedStateName = "shared-state.json";
inline constexpr const char* knownDrivesName = "known-drives.json";
inline constexpr const char* hiddenDrivesName = "hidden-drives.json";

struct Published {
    KnownDrives known;         // the merged known drives
    bool hiddenWritten = false; // hidden-drives.json changed: reload the widget's timelines
};

// `drives` are all of the app's drives, hidden ones included, in the order of
// its list; `hidden` is the person's hidden list; `awayUSBKeys` the USB keys
// of the drives that are away (SharedState::isAway), which are published as
// such and are not seen now: their remembered records take what their last
// check read (the verdict, the score, the serial) and keep when they were seen.
Published publish(const std::vector<DriveSummary>& drives, const std::vector<std::string>& hidden,
                  const std::set<std::string>& awayUSBKeys, Support::Date now);

// At quit: the snapshot goes; known and hidden drives stay.
void removeSnapshot();

} // namespace SharedFiles

} // namespace Pelloran
