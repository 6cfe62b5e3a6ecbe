#include "PelloranWidget/WidgetDriveChoices.h"

#include "Pelloran/rules/catalog/PelloranText.h"

#include <algorithm>

namespace Pelloran::WidgetTimeline {

namespace {

bool hiddenBy(const DriveSummary& drive, const std::vector<std::string>& hiddenKeys)
{
    return std::any_of(hiddenKeys.begin(), hiddenKeys.end(),
                       [&](const std::string& key) { return matchesDriveKey(drive, key); });
}

} // namespace

std::vector<DriveChoice> driveChoices(const Sources& sources)
{
    const Support::Date now = sources.now();
    const auto hiddenKeys = sources.hiddenKeys();
    std::vector<DriveSummary> listed;
    if (auto state = freshState(now, sources)) {
        listed = std::move(state->drives);
    } else {
        const auto read = sources.readDrives();
        const auto known = sources.knownDrives();
        const auto hidden = sources.hiddenKeys();
        listed = widgetDrives(read, known, hidden).first;
    }
    // The computer's own drive first (on Linux the disk holding "/", whatever its kind).
    std::stable_partition(listed.begin(), listed.end(), [](const DriveSummary& drive) { return drive.isSystemDisk(); });

    std::vector<DriveChoice> choices;
    for (const auto& drive : listed) {
        choices.push_back({drive.knownKey(), drive.name, drive.connectionLine(), drive.isSystemDisk()});
    }

    const auto known = sources.knownDrives();
    std::vector<const KnownDrives::Entry*> away;
    for (const auto& [key, entry] : known) {
        const std::string entryKey = entry.drive.knownKey();
        const bool present = std::any_of(listed.begin(), listed.end(),
                                         [&](const DriveSummary& drive) { return drive.knownKey() == entryKey; });
        if (present || hiddenBy(entry.drive, hiddenKeys)) continue;
        away.push_back(&entry);
    }
    std::stable_sort(away.begin(), away.end(),
                     [](const KnownDrives::Entry* a, const KnownDrives::Entry* b) { return a->lastSeen > b->lastSeen; });
    HealthEntry clock; // relative times against now, a later date reading as now
    clock.date = now;
    for (const auto* entry : away) {
        choices.push_back({entry->drive.knownKey(), entry->drive.name,
                           formatted("Not connected · last seen %@", {clock.relativeText(entry->lastSeen)}), false});
    }
    return choices;
}

} // namespace Pelloran::WidgetTimeline
