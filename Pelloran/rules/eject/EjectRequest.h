#pragma once

#include "Pelloran/rules/model/ListKey.h"

#include <string>
#include <vector>

namespace Pelloran {

// What one eject acts on: a drive, or every member of its RAID set. Not stored.
struct EjectRequest {
    std::vector<ListKey> rows;           // the rows whose state the eject sets, in the set's order
    std::string name;                    // the drive's or the set's name
    std::vector<std::string> disksOnTop; // stacked disks, unmounted first (sorted, each once)
    std::vector<std::string> bsdNames;   // the drives' own disks, unmounted and ejected
    // The mount points of the drives' volumes, for naming what holds them.
    std::vector<std::string> mountPoints{};
    bool operator==(const EjectRequest&) const = default;
};

} // namespace Pelloran
