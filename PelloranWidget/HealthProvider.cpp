/*
 * Produces the entry a widget shows, from sample data or from the sources passed in. placeholder()
 * and the gallery form of snapshot() copy the one preview() entry, while the ordinary snapshot()
 * and timeline() both build theirs with WidgetTimeline::entry(), so the two agree for the same
 * choice and sources. timeline() also logs the result and sets the time of the next build.
 */
#include "PelloranWidget/HealthProvider.h"

#include "Support/Logger.h"

#include <chrono>
#include <cmath>

namespace Pelloran::HealthProvider {

namespace {

const Support::Logger& widgetLog()
{
    static const Support::Logger logger{"widget"};
    return logger;
}

} // namespace

// The date is taken when the entry is first built and stays fixed, so later copies carry that same
// time.
const HealthEntry& preview()
{
    static const HealthEntry entry = [] {
        HealthEntry made;
        made.date = std::chrono::system_clock::now();
        made.drives = DriveSummary::samples();
        made.choice = WidgetChoice{std::nullopt, std::nullopt, WidgetStat::healthScore,
                                   {WidgetStat::temperature, WidgetStat::dataWritten, WidgetStat::powerOnHours}, true};
        made.source = HealthEntry::Source::preview;
        made.lowSpacePercent = 10;
        return made;
    }();
    return entry;
}

HealthEntry placeholder() { return preview(); }

HealthEntry snapshot(const WidgetChoice& choice, bool isPreview, const WidgetTimeline::Sources& sources)
{
    if (isPreview) {
        // Works on a copy, as the preview is shared by the whole process. The sample drives stay;
        // only the choice changes.
        HealthEntry entry = preview();
        entry.choice = choice;
        return entry;
    }
    return WidgetTimeline::entry(choice, sources);
}

std::string appStateText(const std::optional<SharedState>& state, Support::Date now)
{
    if (!state) return "absent";
    const double seconds = std::chrono::duration<double>(now - state->date).count();
    // 90.7 seconds gives "90s old", and a state dated 3.2 seconds ahead gives "-3s old".
    return std::to_string(static_cast<long long>(std::trunc(seconds))) + "s old";
}

Timeline timeline(const WidgetChoice& choice, const WidgetTimeline::Sources& sources)
{
    Timeline made;
    made.entry = WidgetTimeline::entry(choice, sources);
    // Read afresh for the log, whatever the entry was built from.
    const auto state = sources.sharedState();
    const std::string stateText = appStateText(state, sources.now());
    widgetLog().notice("timeline: {}, {} drives, app state {}, drive {}", rawValue(made.entry.source),
                       made.entry.drives.size(), stateText,
                       made.entry.chosenDriveMissing() ? "not connected" : "connected");
    // Counted from the entry's own date, not from the end of this call, so time spent building and
    // logging does not push the reload back.
    made.reloadDate = made.entry.date + std::chrono::seconds(static_cast<long long>(reloadSeconds));
    return made;
}

} // namespace Pelloran::HealthProvider
