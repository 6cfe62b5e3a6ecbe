#pragma once

#include "DriveKit/model/RAIDInfo.h"

#include <optional>
#include <string>

namespace Pelloran {

// The words of a RAID set's one-line label, before upper-casing for display.
struct RAIDLabelText {
    std::string title;                 // "Raid2TB · Mirror"
    std::string name;                  // the set's name as the title holds it: what gives way when room runs out
    std::optional<std::string> status; // "· Degraded", only when the set is not online
};

// From the set's name, level and status as the system names them, and the RAID
// facts of its first member drive when it has one: those give the localised
// level and status words; without them the set's own words are shown as they are.
RAIDLabelText raidLabelText(const std::string& name, const std::string& level, const std::string& status,
                            const std::optional<DriveKit::RAIDInfo>& firstMemberFacts);

} // namespace Pelloran
