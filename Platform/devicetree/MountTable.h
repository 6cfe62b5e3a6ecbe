#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Platform {

// The mounts of /proc/self/mountinfo, in the kernel's order (a mount comes
// after the mount it is stacked on).
class MountTable {
public:
    struct Mount {
        unsigned major = 0;     // of the mounted device (0 for file systems without one)
        unsigned minor = 0;
        std::string root;       // the folder of the file system mounted here ("/" for all of it)
        std::string mountPoint; // where, escapes undone
        std::string fileSystem; // "ext4", "vfat", "btrfs", "overlay", …
        std::string source;     // "/dev/sda1", "overlay", …
    };

    // Reads mountinfo text. Lines that do not have the documented fields are
    // skipped, so a damaged line never gives a wrong mount.
    static MountTable parse(std::string_view text);

    const std::vector<Mount>& mounts() const { return mounts_; }
    // The mount that holds the path: the one with the longest mount point
    // above it, the later one when a mount point was mounted over.
    const Mount* holding(std::string_view path) const;

private:
    std::vector<Mount> mounts_;
};

} // namespace Platform
