/*
 * Gathers the drives that carry RAID facts into sets in one pass over the list, using the set's
 * name alone as the key. Drives are copied in, so a group stays valid after the source list
 * changes.
 */
#include "Pelloran/rules/model/RAIDGroup.h"

#include "Support/Hash.h"

#include <algorithm>

namespace Pelloran {

std::vector<RAIDGroup> RAIDGroup::groups(const std::vector<DriveSummary>& drives)
{
    std::vector<RAIDGroup> sets;
    for (const auto& drive : drives) {
        if (!drive.raid) continue;
        auto set = std::find_if(sets.begin(), sets.end(),
                                [&](const RAIDGroup& group) { return group.name == drive.raid->setName; });
        if (set == sets.end()) {
            sets.push_back(RAIDGroup{drive.raid->setName, drive.raid->level, drive.raid->status, {}});
            // `push_back` may move the vector's storage and invalidate `set`, so it is pointed at
            // the new last element before use.
            set = std::prev(sets.end());
        }
        set->drives.push_back(drive);
    }
    return sets;
}

} // namespace Pelloran

std::size_t std::hash<Pelloran::RAIDGroup>::operator()(const Pelloran::RAIDGroup& group) const noexcept
{
    return Support::hashValues(group.name, group.level, group.status, group.drives);
}
