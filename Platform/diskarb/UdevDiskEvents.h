#pragma once

#include "Platform/DiskName.h"
#include "Platform/diskarb/DiskArb.h"

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace Platform {

// One udev event of the block subsystem, as far as watchers care.
struct UdevBlockEvent {
    std::string action;                      // "add", "remove", "change", …
    std::string devtype;                     // "disk" or "partition"
    std::string sysname;                     // sdb, sdb1
    std::optional<std::uint64_t> sizeSectors; // the device's size attribute, when it has one
};

// A disk that came or went, as watchers are told.
struct DiskChange {
    bool appeared = false;
    DiskArb::DiskEvent disk;
    bool operator==(const DiskChange&) const = default;
};

// What a udev event means for watchers. `add` and `remove` are arrivals and
// departures. Media put into a disk that is already there (a card into a
// card reader) comes as `change` of the whole disk: when it now has a size
// and had none, it departs and arrives again, so it is seen as a new drive;
// when its size drops to 0 (the card taken out), it departs. `withMedia`
// holds the whole disks known to have media and is kept up to date. Names
// that are not plain disk names are left out.
inline std::vector<DiskChange> diskChangesOf(const UdevBlockEvent& event, std::set<std::string>& withMedia)
{
    if (!DiskName::isPlain(event.sysname)) return {};
    const bool isWhole = event.devtype == "disk";
    const DiskArb::DiskEvent disk{event.sysname, isWhole};
    if (event.action == "add") {
        if (isWhole && event.sizeSectors.value_or(0) > 0) withMedia.insert(event.sysname);
        return {{true, disk}};
    }
    if (event.action == "remove") {
        if (isWhole) withMedia.erase(event.sysname);
        return {{false, disk}};
    }
    if (event.action != "change" || !isWhole || !event.sizeSectors) return {};
    const bool hadMedia = withMedia.count(event.sysname) > 0;
    const bool hasMedia = *event.sizeSectors > 0;
    if (hasMedia && !hadMedia) {
        withMedia.insert(event.sysname);
        return {{false, disk}, {true, disk}};
    }
    if (!hasMedia && hadMedia) {
        withMedia.erase(event.sysname);
        return {{false, disk}};
    }
    return {};
}


} // namespace Platform
