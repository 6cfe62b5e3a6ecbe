#pragma once

#include "Pelloran/rules/model/DriveSummary.h"

#include <functional>
#include <string>
#include <vector>

namespace Pelloran {

// A software RAID set shown and acted on as one item. Not stored.
struct RAIDGroup {
    std::string name;                 // the set's name
    std::string level;                // the first member's RAID level text
    std::string status;               // the first member's set status
    std::vector<DriveSummary> drives; // the members, in the order of the list they came from

    // The sets of a drive list, in the order their names first appear; a
    // drive without RAID facts is in no set (even when it is a RAID member).
    static std::vector<RAIDGroup> groups(const std::vector<DriveSummary>& drives);

    bool operator==(const RAIDGroup&) const = default;
};

} // namespace Pelloran

template <>
struct std::hash<Pelloran::RAIDGroup> {
    std::size_t operator()(const Pelloran::RAIDGroup& group) const noexcept;
};
