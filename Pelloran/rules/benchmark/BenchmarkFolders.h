#pragma once

#include "Pelloran/rules/model/FreeSpace.h"
#include "Platform/Machine.h"
#include "Platform/Paths.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Pelloran {

// What the benchmark asks of the folder the user picked, before it writes there.
class BenchmarkFolders {
public:
    virtual ~BenchmarkFolders() = default;

    // The free and total bytes of the folder's volume; nothing when unknown.
    virtual std::optional<FreeSpace> freeSpace(const std::filesystem::path& folder) const = 0;

    enum class Place { onDrive, elsewhere, unknown };
    // Whether the folder lies on the drive (its whole disk's name, "sda"),
    // directly, in a partition or through layers stacked on it (dm-crypt, LVM,
    // software RAID); unknown when the folder cannot be looked at.
    virtual Place place(const std::filesystem::path& folder, const std::string& driveBsdName) const = 0;

    // Where the folder chooser opens for the volume mounted at `mountPoint`:
    // a folder on that volume the person may write the test file in.
    virtual std::filesystem::path startFolder(const std::filesystem::path& mountPoint) const = 0;

    // The folders of the machine Pelloran shows: this computer's, or on a
    // simulated machine, the simulated ones.
    static std::shared_ptr<BenchmarkFolders> forMachine(const Platform::Machine& machine);
};

// This computer's folders: statvfs for the space; the folder's device number,
// the mount table and /sys for the drive; the person's rights and home folder
// for where the chooser opens.
class HostBenchmarkFolders final : public BenchmarkFolders {
public:
    struct Roots {
        std::filesystem::path sys = "/sys";
        std::filesystem::path mountInfo = "/proc/self/mountinfo";
        std::filesystem::path home = Platform::Paths::homeFolder();
        // Whether this user may make a file in the folder; their own rights (access(2)) when none is given.
        std::function<bool(const std::filesystem::path&)> mayWriteIn = {};
    };

    HostBenchmarkFolders() = default;
    explicit HostBenchmarkFolders(Roots roots) : roots_(std::move(roots)) {}

    std::optional<FreeSpace> freeSpace(const std::filesystem::path& folder) const override;
    Place place(const std::filesystem::path& folder, const std::string& driveBsdName) const override;
    // The mount point when the person may write there; else, on a volume
    // whose top belongs to the system (the "/" of the computer's own disk),
    // their home folder when it lies on that volume, or else the first (by
    // name) folder of theirs at the volume's top that they may write in;
    // with none of these, the mount point.
    std::filesystem::path startFolder(const std::filesystem::path& mountPoint) const override;

    // The whole disks below a block device by its kernel name ("sda1", "dm-0"):
    // a disk itself, a partition's disk, every disk under a layer.
    std::vector<std::string> drivesBelow(const std::string& device) const;

private:
    Roots roots_;
};

// The folders of a simulated machine. Its drives hold no folder of this
// computer, yet the benchmark writes its test file into a real folder: the
// folder picked stands for the drive measured, wherever it lies here, and its
// free space is this computer's, where the file really goes.
class SimulatedBenchmarkFolders final : public BenchmarkFolders {
public:
    std::optional<FreeSpace> freeSpace(const std::filesystem::path& folder) const override;
    // On the drive for any folder that exists; unknown for one that does not.
    Place place(const std::filesystem::path& folder, const std::string& driveBsdName) const override;
    // The simulated volume's mount point, as a Mac's chooser opens at it.
    std::filesystem::path startFolder(const std::filesystem::path& mountPoint) const override { return mountPoint; }

private:
    HostBenchmarkFolders host_;
};

} // namespace Pelloran
