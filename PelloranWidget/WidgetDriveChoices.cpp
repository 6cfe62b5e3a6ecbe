#include "PelloranWidget/WidgetDriveChoices.h"

#include "Pelloran/rules/catalog/PelloranText.h"
#include "Pelloran/rules/model/HiddenDrives.h"

#include <algorithm>
#include <set>

namespace Pelloran::WidgetTimeline {

std::vector<DriveChoice> driveChoices(const Sources& sources)
{
    const Support::Date now = sources.now();
    const auto hiddenKeys = sources.hiddenKeys();
    // Every drive the application or the widget's reading lists, and which
    // of them are away: listed after a hand-over they did not come back
    // from, they are not attached.
    std::vector<DriveSummary> listed;
    std::set<std::string> awayUSBKeys;
    Support::Date listedAt = now;
    if (auto state = freshState(now, sources)) {
        listed = std::move(state->drives);
        awayUSBKeys = std::move(state->awayUSBKeys);
        listedAt = state->date;
    } else {
        const auto read = sources.readDrives();
        const auto known = sources.knownDrives();
        const auto hidden = sources.hiddenKeys();
        listed = widgetDrives(read, known, hidden).first;
    }
    // The computer's own drive first (on Linux the disk holding "/", whatever its kind).
    std::stable_partition(listed.begin(), listed.end(), [](const DriveSummary& drive) { return drive.isSystemDisk(); });
    const SameDrive same(listed);

    // The remembered drives: a record of a listed drive is that drive, any
    // other is away, whatever key it shares with the listed ones.
    const auto known = sources.knownDrives();
    struct Away {
        const DriveSummary* drive;
        Support::Date lastSeen;
    };
    std::vector<const DriveSummary*> attached;
    std::vector<Away> away;
    for (const auto& drive : listed) {
        if (!SharedState::isAway(drive, awayUSBKeys)) {
            attached.push_back(&drive);
            continue;
        }
        away.push_back({&drive, KnownDrives::lastSeenOf(known, drive, same, listedAt)});
    }
    for (const auto& record : known) {
        const KnownDrives::Entry& entry = record.second; // named, not bound: a lambda below takes it
        const bool present = std::any_of(listed.begin(), listed.end(), [&](const DriveSummary& drive) {
            return KnownDrives::isRecordOf(entry.drive, drive, same);
        });
        if (present || HiddenDrives::listHides(hiddenKeys, entry.drive)) continue;
        away.push_back({&entry.drive, entry.lastSeen});
    }
    std::stable_sort(away.begin(), away.end(), [](const Away& a, const Away& b) { return a.lastSeen > b.lastSeen; });

    // Each choice is kept under the text that names its drive alone among them.
    std::vector<const DriveSummary*> offered = attached;
    for (const auto& item : away) offered.push_back(item.drive);
    const auto keyOf = [&](const DriveSummary& drive) {
        return SameDrive::nameAmong(
            drive, offered, [](const DriveSummary* other) -> const DriveSummary& { return *other; }, true);
    };
    std::vector<DriveChoice> choices;
    for (const auto* drive : attached) {
        choices.push_back({keyOf(*drive), drive->name, drive->connectionLine(), drive->isSystemDisk()});
    }
    HealthEntry clock; // relative times against now, a later date reading as now
    clock.date = now;
    for (const auto& item : away) {
        choices.push_back({keyOf(*item.drive), item.drive->name,
                           formatted("Not connected · last seen %@", {clock.relativeText(item.lastSeen)}), false});
    }
    return choices;
}

} // namespace Pelloran::WidgetTimeline
