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

    bool isTimeMachine() const { return std::find(roles.begin(), roles.end(), "Backup") != roles.end(); }
};

} // namespace DriveKit
