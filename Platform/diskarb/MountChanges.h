#pragma once

#include "Platform/devicetree/MountTable.h"
#include "Platform/diskarb/DiskArb.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace Platform {

// One volume mounted or unmounted between two readings of the mount table.
struct MountChange {
    bool mounted = false; // false: unmounted
    DiskArb::MountEvent volume;

    bool operator==(const MountChange&) const = default;
};

// The disk name a mount is of ("sdb1"), or nothing for a mount that is not
// of a plain-named block device (tmpfs, overlay, a mapper device).
using VolumeNamer = std::function<std::optional<std::string>(const MountTable::Mount&)>;

// The volumes unmounted and then those mounted from `before` to `after`. Only
// mounts of whole file systems count (a bind mount of a folder inside one is
// not a volume being mounted); each is known by its disk name and mount point.
std::vector<MountChange> mountChanges(const MountTable& before, const MountTable& after, const VolumeNamer& nameOf);

// The kernel's name of the mounted device, from /sys/dev/block/<major>:<minor>
// under `sys`, else from a /dev/<name> source; plain names (a–z, 0–9) only.
std::optional<std::string> kernelVolumeName(const MountTable::Mount& mount, const std::string& sys = "/sys");

} // namespace Platform
