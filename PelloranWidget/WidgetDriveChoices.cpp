#include "PelloranWidget/WidgetDriveChoices.h"

#include "Pelloran/rules/catalog/PelloranText.h"
#include "Pelloran/rules/model/HiddenDrives.h"

#include <algorithm>

namespace Pelloran::WidgetTimeline {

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

    // The remembered drives that are away: a record of a listed drive is that
    // drive, any other is away, whatever key it shares with the listed ones.
    const auto known = sources.knownDrives();
    std::vector<const KnownDrives::Entry*> away;
    for (const auto& [slot, entry] : known) {
        const bool present = std::any_of(listed.begin(), listed.end(), [&](const DriveSummary& drive) {
            return KnownDrives::isRecordOf(slot, entry.drive, drive);
        });
        if (present || HiddenDrives::listHides(hiddenKeys, entry.drive)) continue;
        away.push_back(&entry);
    }
    std::stable_sort(away.begin(), away.end(),
                     [](const KnownDrives::Entry* a, const KnownDrives::Entry* b) { return a->lastSeen > b->lastSeen; });

    // Each choice is kept under the text that names its drive alone among them.
    std::vector<const DriveSummary*> offered;
    for (const auto& drive : listed) offered.push_back(&drive);
    for (const auto* entry : away) offered.push_back(&entry->drive);
    const auto keyOf = [&](const DriveSummary& drive) {
        return KnownDrives::nameAmong(
            drive, offered, [](const DriveSummary* other) -> const DriveSummary& { return *other; }, true);
    };
    std::vector<DriveChoice> choices;
    for (const auto& drive : listed) {
        choices.push_back({keyOf(drive), drive.name, drive.connectionLine(), drive.isSystemDisk()});
    }
    HealthEntry clock; // relative times against now, a later date reading as now
    clock.date = now;
    for (const auto* entry : away) {
        choices.push_back({keyOf(entry->drive), entry->drive.name,
                           formatted("Not connected · last seen %@", {clock.relativeText(entry->lastSeen)}), false});
    }
    return choices;
}

} // namespace Pelloran::WidgetTimeline
