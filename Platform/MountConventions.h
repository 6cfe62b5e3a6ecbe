#pragma once

#include <string_view>

namespace Platform {

class Machine;

// Where a system mounts the volumes a person works with, and which mount is the
// startup volume. The rules of the drive library were written for a Mac
// (volumes under /Volumes/, the startup volume at "/"); this one predicate
// answers them for the machine at hand, so callers never test a path by hand.
//
//   machine        user volumes                          startup volume  its data
//   simulated Mac  under /Volumes/                       "/"             "/System/Volumes/Data"
//   Linux host     /mnt and /media and anything below     "/"             "/"
//                  them, and anything below /run/media/
class MountConventions {
public:
    enum class Kind { mac, linux };

    static MountConventions mac() { return MountConventions(Kind::mac); }
    static MountConventions host() { return MountConventions(Kind::linux); }
    // A simulated machine describes a Mac; the host is this Linux computer.
    static MountConventions of(const Machine& machine);

    Kind kind() const { return kind_; }

    // The mount point is where the system puts a volume a person mounts
    // (an external drive, a card, a disk of their own).
    bool isUserVolume(std::string_view mountPoint) const;
    // The mount point is the startup volume's.
    bool isBootVolume(std::string_view mountPoint) const;
    // Where the startup disk keeps the person's data, whose free space is the
    // startup disk's: a Mac's data volume beside its sealed system volume;
    // on Linux the root file system itself.
    std::string_view startupDataVolume() const;

    // True when `path` is `mountPoint` itself or lies below it, compared by
    // whole path components: /Volumes/Work holds /Volumes/Work/src but not
    // /Volumes/Work 2. The root "/" holds every absolute path.
    static bool lies(std::string_view path, std::string_view mountPoint);

    bool operator==(const MountConventions&) const = default;

private:
    explicit MountConventions(Kind kind) : kind_(kind) {}
    Kind kind_;
};

} // namespace Platform
