#include "Pelloran/rules/model/SharedFiles.h"

#include "Pelloran/rules/model/HiddenDrives.h"
#include "Pelloran/rules/model/SharedState.h"

namespace Pelloran::SharedFiles {

Published publish(const std::vector<DriveSummary>& drives, const std::vector<std::string>& hidden, Support::Date now)
{
    std::vector<DriveSummary> visible;
    for (const auto& drive : drives) {
        if (!HiddenDrives::isHidden(drive, hidden)) visible.push_back(drive);
    }
    (void)SharedState{now, visible}.write(appGroupFileURL(sharedStateName));

    Published published;
    published.known = KnownDrives::publish(appGroupFileURL(knownDrivesName), visible, now);

    std::vector<DriveSummary> named = drives;
    for (const auto& [key, entry] : published.known.entries) named.push_back(entry.drive);
    published.hiddenWritten = HiddenDrives::publish(appGroupFileURL(hiddenDrivesName), hidden, named, now);
    return published;
}

void removeSnapshot() { removeSharedStateFile(appGroupFileURL(sharedStateName)); }

} // namespace Pelloran::SharedFiles
