#pragma once

#include <optional>
#include <string>

namespace Platform {

// What the disk-arbitration service tells of one media entry: its volume's
// name, where it is mounted and its file-system kind. Device-supplied text:
// shown as plain text only.
struct DiskDescription {
    std::optional<std::string> volumeName; // the label
    std::optional<std::string> volumePath; // the mount point; absent when not mounted
    std::optional<std::string> volumeKind; // "apfs", "msdos", "exfat", "ext4", "vfat", "crypto_LUKS", …

    bool operator==(const DiskDescription&) const = default;
};

} // namespace Platform
