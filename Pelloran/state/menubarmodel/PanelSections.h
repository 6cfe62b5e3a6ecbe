#pragma once

#include "Pelloran/rules/model/DriveSummary.h"
#include "Pelloran/rules/model/RAIDGroup.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace Pelloran {

// How the tray panel splits the visible drives, keeping their order: the
// computer's own disk on its own (the first one; a second is listed nowhere),
// the other drives outside any RAID set, and the RAID sets of the whole list.
struct PanelSections {
    std::optional<DriveSummary> ownDrive;  // the "This Mac" block
    std::vector<DriveSummary> loose;       // other drives without RAID facts
    std::vector<RAIDGroup> sets;           // every set, its members in list order
    bool hasOthers = false;                // the "External drives" block shows
    // Every drive of the block is outside the computer: the block is headed
    // "External drives", else "Other drives" (a second disk inside a Linux
    // computer is listed there too, and is no external drive).
    bool othersAllExternal = true;

    static PanelSections of(const std::vector<DriveSummary>& drives);

    // The drive count the help of a set's Eject set button names: the first
    // member's member count when it reports one, else the members listed.
    static std::int64_t ejectSetCount(const RAIDGroup& set);
    // Every member can be ejected (none is the computer's own disk, holds the
    // boot volume or sits inside the computer): the set offers Eject set.
    static bool setCanEject(const RAIDGroup& set);

    bool operator==(const PanelSections&) const = default;
};

} // namespace Pelloran
