#include "Pelloran/state/menubarmodel/PanelSections.h"

#include <algorithm>

namespace Pelloran {

PanelSections PanelSections::of(const std::vector<DriveSummary>& drives)
{
    PanelSections sections;
    bool ownSeen = false;
    for (const DriveSummary& drive : drives) {
        if (drive.isSystemDisk()) {
            // The first is the computer's own; another one is shown nowhere,
            // as it is not an external drive either.
            if (!ownSeen) sections.ownDrive = drive;
            ownSeen = true;
            continue;
        }
        sections.hasOthers = true;
        if (drive.isInsideComputer()) sections.othersAllExternal = false;
        if (!drive.raid) sections.loose.push_back(drive);
    }
    sections.sets = RAIDGroup::groups(drives);
    // A set drawn in a block that is absent would be a set without a place.
    if (!sections.hasOthers) sections.sets.clear();
    return sections;
}

std::int64_t PanelSections::ejectSetCount(const RAIDGroup& set)
{
    if (!set.drives.empty() && set.drives.front().raid && set.drives.front().raid->memberCount >= 1) {
        return set.drives.front().raid->memberCount;
    }
    return static_cast<std::int64_t>(set.drives.size());
}

bool PanelSections::setCanEject(const RAIDGroup& set)
{
    return !set.drives.empty() && std::all_of(set.drives.begin(), set.drives.end(), [](const DriveSummary& member) {
        return !member.isSystemDisk() && !member.hostsBootVolume && !member.isInsideComputer();
    });
}

} // namespace Pelloran
