#pragma once

#include "Pelloran/rules/model/SharedState.h"
#include "Pelloran/state/widgetmodel/HealthEntry.h"
#include "Pelloran/state/widgetmodel/WidgetTimeline.h"

#include <optional>
#include <string>

namespace Pelloran {

// Gives each placed widget its entry: a placeholder, a snapshot, or a
// timeline of one entry that asks to be built again 15 minutes after its
// date. It keeps nothing between calls: every entry is rebuilt from the
// shared files (or the widget's own reading) through the sources given.
namespace HealthProvider {

inline constexpr double reloadSeconds = 900;

struct Timeline {
    HealthEntry entry;
    Support::Date reloadDate; // the entry's date plus 900 s
};

// The sample drives with the default stats, built once per process on first use.
const HealthEntry& preview();

// The preview, untouched; nothing is read.
HealthEntry placeholder();
// For the gallery (`isPreview`): the preview with the person's choice, nothing
// read. Otherwise the entry the timeline would show, without a log line.
HealthEntry snapshot(const WidgetChoice& choice, bool isPreview, const WidgetTimeline::Sources& sources);
// The entry, one log line about it, and when to build it again.
Timeline timeline(const WidgetChoice& choice, const WidgetTimeline::Sources& sources);

// The application's state as the log line tells it: "absent" without one,
// else its age at `now` in whole seconds (cut toward zero) and "s old"; no
// freshness rule applies, so a state from the future has a negative age.
std::string appStateText(const std::optional<SharedState>& state, Support::Date now);

} // namespace HealthProvider

} // namespace Pelloran
