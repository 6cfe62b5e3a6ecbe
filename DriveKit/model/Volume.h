#pragma once

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace DriveKit {

// A named or mounted volume (or partition) on a drive.
struct Volume {
    std::string bsdName;                   // the volume's device name (disk4s2)
    std::optional<std::string> name;       // its label
    std::optional<std::string> mountPoint; // absent when not mounted
    std::optional<std::string> fileSystem; // the file system kind
    std::vector<std::string> roles;        // "Data", "User", "Backup" and others
    // The volume also lies on whole disks other than its drive: a software
    // RAID set's other members, the other disks of a volume group, a Mac's
    // APFS container disk. False for a drive's own partitions and the layers
    // built on that drive alone (encryption, a volume group on one disk).
    bool alsoOnOtherDisks = false;

    bool isTimeMachine() const { return std::find(roles.begin(), roles.end(), "Backup") != roles.end(); }
};

} // namespace DriveKit
