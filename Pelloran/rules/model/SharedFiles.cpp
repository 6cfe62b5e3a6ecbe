/*
 * Sorts the app's drives in one pass into shown, seen and away, then writes the shared files from
 * that split. Known drives are merged before the hidden list is written, because that last step
 * also takes the merged records. Each path comes from appGroupFileURL and may be empty.
 */
#include "Pelloran/rules/model/SharedFiles.h"

#include "Pelloran/rules/model/HiddenDrives.h"
#include "Pelloran/rules/model/SharedState.h"

namespace Pelloran::SharedFiles {

Published publish(const std::vector<DriveSummary>& drives, const std::vector<std::string>& hidden,
                  const std::set<std::string>& awayUSBKeys, Support::Date now)
{
    SharedState state{now, {}, {}};
    std::vector<DriveSummary> seen;
    std::vector<DriveSummary> away;
    const SameDrive same(drives);
    for (const auto& drive : drives) {
        if (HiddenDrives::isHidden(drive, hidden, same)) continue;
        state.drives.push_back(drive);
        if (SharedState::isAway(drive, awayUSBKeys)) {
            // isAway is true only for a drive that has a USB key, so the dereference holds.
            state.awayUSBKeys.insert(*drive.usbKey);
            away.push_back(drive);
        } else {
            seen.push_back(drive);
        }
    }
    (void)state.write(appGroupFileURL(sharedStateName));

    Published published;
    published.known = KnownDrives::publish(appGroupFileURL(knownDrivesName), seen, now, away);

    // Taken from the merged result, so remembered drives missing from the current list are passed
    // on too.
    std::vector<DriveSummary> records;
    records.reserve(published.known.entries.size());
    for (const auto& [key, entry] : published.known.entries) records.push_back(entry.drive);
    published.hiddenWritten =
        HiddenDrives::publish(appGroupFileURL(hiddenDrivesName), hidden, drives, records, now);
    return published;
}

void removeSnapshot() { removeSharedStateFile(appGroupFileURL(sharedStateName)); }

} // namespace Pelloran::SharedFiles
