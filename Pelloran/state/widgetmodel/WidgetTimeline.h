#pragma once

#include "Pelloran/rules/model/DriveSummary.h"
#include "Pelloran/rules/model/KnownDrives.h"
#include "Pelloran/rules/model/SharedFileScan.h"
#include "Pelloran/rules/model/SharedState.h"
#include "Pelloran/state/widgetmodel/HealthEntry.h"
#include "Support/IsoDate.h"

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Support {
class Clock;
}

namespace Pelloran {

// How a widget's entry is built: from the application's published state
// while it is fresh, else from the widget's own reading of the drives merged
// with what the application remembers of them, leaving out hidden drives.
namespace WidgetTimeline {

// Where an entry's facts come from. Each reader is asked afresh every time;
// a missing, unreadable or undecodable file gives the empty answer.
struct Sources {
    std::function<std::optional<SharedState>()> sharedState;
    std::function<std::vector<DriveSummary>()> readDrives; // the widget's own reading of every drive
    std::function<std::map<std::string, KnownDrives::Entry>()> knownDrives;
    std::function<Support::Date()> now;
    std::function<std::vector<std::string>()> hiddenKeys;
    std::function<std::int64_t()> lowSpacePercent;

    // The files the application writes into the shared container, read
    // without ever changing or moving them; `readDrives` and the clock are
    // the caller's. `keep` says what of each drive the two large files give.
    static Sources appGroup(std::function<std::vector<DriveSummary>()> readDrives, const Support::Clock& clock,
                            SharedFileScan::Keep keep = SharedFileScan::Keep::whole);
};

// Readers of the shared files' text, as the widget takes them: nothing (or
// the empty answer) for text that does not decode, whole or in part.
std::optional<SharedState> decodeSharedState(std::string_view text,
                                             SharedFileScan::Keep keep = SharedFileScan::Keep::whole);
std::map<std::string, KnownDrives::Entry> decodeKnownDrives(std::string_view text,
                                                            SharedFileScan::Keep keep = SharedFileScan::Keep::whole);
std::vector<std::string> decodeHiddenKeys(std::string_view text);

// The remembered drives of the shared folder's known-drives.json as
// SharedFileScan::knownDrives gives them; the empty answer when the file is
// missing or does not read.
std::map<std::string, KnownDrives::Entry> appGroupKnownDrives(SharedFileScan::Keep keep,
                                                              std::span<const std::string> leaveOut = {});
std::int64_t decodeLowSpacePercent(std::string_view text);

// The published state when it is fresh at `now`.
std::optional<SharedState> freshState(Support::Date now, const Sources& sources);

// The one entry for a widget's choice.
HealthEntry entry(const WidgetChoice& choice, const Sources& sources);

// The chosen drive as last seen, when no attached drive answers to `name`:
// a drive the fresh state lists as away as the state shows it, last seen
// when its own records were (KnownDrives::lastSeenOf); else the record
// `name` names (KnownDrives::named).
std::optional<KnownDrives::Entry> lastSeen(std::string_view name, const std::optional<SharedState>& state,
                                           const std::map<std::string, KnownDrives::Entry>& known);

// The drives the widget shows from its own reading, hidden ones left out,
// and when each drive's shown figures were read (by row), for those that
// show a remembered reading: a drive's own record (SameDrive), never that of
// another drive of its known key.
std::pair<std::vector<DriveSummary>, std::map<ListKey, Support::Date>>
widgetDrives(const std::vector<DriveSummary>& read, const std::map<std::string, KnownDrives::Entry>& known,
             const std::vector<std::string>& hiddenKeys);

// One read drive with what the application remembers of it: a drive read
// only as limited shows the remembered full reading (with the current free
// space) and its date; a drive whose own forecast has low confidence borrows
// the remembered forecast.
std::pair<DriveSummary, std::optional<Support::Date>> widgetDrive(const DriveSummary& read,
                                                                  const std::optional<KnownDrives::Entry>& known);

} // namespace WidgetTimeline

} // namespace Pelloran
