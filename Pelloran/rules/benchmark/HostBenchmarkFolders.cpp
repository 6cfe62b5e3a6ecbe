/*
 * Answers where a benchmark can put its test file: how much space a folder has, which physical
 * drives lie under it, and which folder to offer first. Placing a folder starts from its device
 * number in sysfs and falls back to the mount table when that number has no block device. The
 * device found is then followed down through partitions and stacked layers to whole disks, which
 * are compared with the drive asked about. What cannot be settled is reported as unknown rather
 * than as another drive.
 */
#include "Pelloran/rules/benchmark/BenchmarkFolders.h"

#include "Platform/devicetree/MountTable.h"
#include "Support/JsonFile.h"
#include "Support/Numbers.h"

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <optional>
#include <vector>
#include <set>
#include <string_view>

namespace Pelloran {

namespace fs = std::filesystem;

namespace {

// How deep layers stacked on layers are followed; a damaged /sys can hold a loop.
constexpr int maxStackDepth = 16;

// How many entries at a volume's top are looked at for a folder of the person's.
constexpr std::size_t maxTopEntries = 4096;

// A kernel block device name: sda1, nvme0n1p2, dm-0, md127, mmcblk0p1.
bool isKernelBlockName(std::string_view name)
{
    // The name becomes a path component under sysfs, so the dot names are refused here and a slash
    // fails the character check below.
    if (name.empty() || name.size() > 64 || name == "." || name == "..") return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.' || c == ':';
    });
}

// File systems that keep their files in memory or on another computer: a
// folder on them is on no local drive.
bool isDriveless(std::string_view fileSystem)
{
    constexpr std::array<std::string_view, 11> kinds{"tmpfs", "ramfs", "devtmpfs", "nfs", "nfs4", "cifs",
                                                     "smb3",  "9p",    "afs",      "ceph", "fuse.sshfs"};
    return std::find(kinds.begin(), kinds.end(), fileSystem) != kinds.end();
}

std::int64_t clampedProduct(std::uint64_t a, std::uint64_t b)
{
    // Saturates in unsigned arithmetic first and then clamps to the signed range, so a huge volume
    // gives the largest value instead of a wrapped or negative one.
    return Support::Numbers::clampToInt64(Support::Numbers::saturatingMultiply(a, b));
}

} // namespace

std::optional<FreeSpace> HostBenchmarkFolders::freeSpace(const fs::path& folder) const
{
    struct statvfs info {};
    if (::statvfs(folder.c_str(), &info) != 0 || info.f_blocks == 0) return std::nullopt;
    // Block counts are in fragment units; the block size stands in where that unit is zero. For
    // example, 1,000 available blocks of 4,096 bytes give 4,096,000 bytes. The available count
    // leaves out blocks reserved for privileged users.
    const std::uint64_t unit = info.f_frsize ? info.f_frsize : info.f_bsize;
    return FreeSpace{clampedProduct(info.f_bavail, unit), clampedProduct(info.f_blocks, unit)};
}

std::vector<std::string> HostBenchmarkFolders::drivesBelow(const std::string& device) const
{
    // A set, because two layers can rest on the same disk and it should be listed once.
    std::set<std::string> found;
    std::vector<std::pair<std::string, int>> pending{{device, 0}};
    // Walks down with an explicit stack. For example, dm-0 with the slaves sda2 and sdb1 queues
    // both at depth 1, and each partition then resolves to its disk, giving sda and sdb.
    while (!pending.empty()) {
        const auto [name, depth] = pending.back();
        pending.pop_back();
        if (!isKernelBlockName(name) || depth > maxStackDepth) continue;
        const fs::path node = roots_.sys / "class" / "block" / name;
        std::error_code error;
        if (!fs::exists(node, error)) continue;
        if (fs::exists(node / "partition", error)) {
            // A partition's folder lies inside its disk's.
            const auto disk = fs::canonical(node, error).parent_path().filename().string();
            // The resolved path ends in something like sda/sda1, so the parent's name is the disk.
            if (!error && isKernelBlockName(disk)) found.insert(disk);
            continue;
        }
        bool layered = false;
        for (const auto& slave : fs::directory_iterator(node / "slaves", error)) {
            layered = true;
            pending.emplace_back(slave.path().filename().string(), depth + 1);
        }
        // A device without slaves is the bottom of the stack. A slaves folder that is absent or
        // cannot be opened gives an empty loop and ends here too.
        if (!layered) found.insert(name);
    }
    return {found.begin(), found.end()};
}

BenchmarkFolders::Place HostBenchmarkFolders::place(const fs::path& folder, const std::string& driveBsdName) const
{
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return Place::unknown;

    std::optional<std::string> device;
    std::error_code error;
    const auto link = roots_.sys / "dev" / "block" /
                      (std::to_string(major(info.st_dev)) + ":" + std::to_string(minor(info.st_dev)));
    // The link is named by major and minor number: 8:1 may point to a path ending in sda1, and
    // that last component is the device name.
    if (const auto target = fs::read_symlink(link, error); !error && isKernelBlockName(target.filename().string())) {
        device = target.filename().string();
    }
    if (!device) {
        // No block device of its own (btrfs, a network or memory file system):
        // the mount that holds the folder names its source.
        const auto text = Support::JsonFile::readBytes(roots_.mountInfo, 16u * 1024u * 1024u);
        if (!text.ok() || !text.value()) return Place::unknown;
        const auto mounts = Platform::MountTable::parse(**text);
        const auto canonical = fs::weakly_canonical(folder, error);
        // The path is resolved first so that a symbolic link is matched to the mount it leads to;
        // if that fails, the folder is looked up as given.
        const auto* mount = mounts.holding(error ? folder.string() : canonical.string());
        if (!mount) return Place::unknown;
        if (isDriveless(mount->fileSystem)) return Place::elsewhere;
        constexpr std::string_view dev = "/dev/";
        if (mount->source.rfind(dev, 0) == 0) {
            auto source = fs::path(mount->source);
            // Names under /dev/mapper are usually links, so resolving them yields the kernel name,
            // such as dm-0, that sysfs knows.
            if (const auto resolved = fs::canonical(source, error); !error) source = resolved;
            if (isKernelBlockName(source.filename().string())) device = source.filename().string();
        }
        if (!device) return Place::unknown;
    }
    const auto drives = drivesBelow(*device);
    if (drives.empty()) return Place::unknown;
    // One match is enough: a volume spread over several disks counts as being on each of them.
    return std::find(drives.begin(), drives.end(), driveBsdName) != drives.end() ? Place::onDrive : Place::elsewhere;
}

// Tries the mount point itself, then the home folder if it is on this volume, then a writable
// top-level folder owned by the user. If none fits, the mount point is returned even though it may
// not be writable, so the caller still has to handle a failed create.
fs::path HostBenchmarkFolders::startFolder(const fs::path& mountPoint) const
{
    const auto mayWriteIn = [this](const fs::path& folder) {
        // A check supplied with the roots replaces the real permission test.
        if (roots_.mayWriteIn) return roots_.mayWriteIn(folder);
        return ::access(folder.c_str(), W_OK | X_OK) == 0;
    };
    if (mayWriteIn(mountPoint)) return mountPoint;
    struct stat volume {};
    if (::stat(mountPoint.c_str(), &volume) != 0) return mountPoint;
    // A folder of the volume's own file system (not one mounted on it).
    const auto onVolume = [&volume](const fs::path& folder) -> std::optional<struct stat> {
        struct stat info {};
        if (::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_dev != volume.st_dev) return std::nullopt;
        return info;
    };
    if (onVolume(roots_.home) && mayWriteIn(roots_.home)) return roots_.home;
    std::vector<fs::path> own;
    std::error_code error;
    std::size_t looked = 0;
    // The limit counts entries looked at, not folders accepted. A read error ends the scan but
    // keeps what was found before it.
    for (fs::directory_iterator entry(mountPoint, error), end; !error && entry != end && looked < maxTopEntries;
         entry.increment(error), ++looked) {
        const auto info = onVolume(entry->path());
        if (info && info->st_uid == ::getuid() && mayWriteIn(entry->path())) own.push_back(entry->path());
    }
    if (own.empty()) return mountPoint;
    // Directory order is arbitrary, so the smallest path is taken to give the same answer each
    // time for the same set of folders.
    return *std::min_element(own.begin(), own.end());
}

} // namespace Pelloran
