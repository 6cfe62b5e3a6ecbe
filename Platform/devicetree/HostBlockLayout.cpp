/*
 * Sorts the block devices under <sys>/block into disks, partitions and stacked layers, then works
 * out which disks are drives and what the running system keeps on them. scan does all the reading
 * of sysfs and fills the maps in a fixed order, since each later step looks devices up in what the
 * earlier ones stored. Questions about use go through holding, which finds the device under a
 * path, and drivesBelow, which follows partitions and layers down to whole disks. After scan the
 * object is only read.
 */
#include "Platform/devicetree/HostBlockLayout.h"

#include "Platform/devicetree/SysfsValues.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <array>

namespace Platform {

namespace fs = std::filesystem;

namespace {

// Kernel block device names: letters, digits and a few separators, never a path.
bool isKernelName(std::string_view name)
{
    // Names are joined to folder paths, so '/' is not among the accepted characters and a leading
    // '.' rules out "." and "..". The '!' is needed because sysfs writes it where a device name
    // has a slash.
    if (name.empty() || name.size() > 64 || name.front() == '.') return false;
    for (const char c : name) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                           c == '_' || c == '.' || c == ':' || c == '!';
        if (!plain) return false;
    }
    return true;
}

// The digit keeps a short prefix from catching longer words: "ram0" matches "ram", "ramdisk" does
// not.
bool startsWithDigitAfter(std::string_view name, std::string_view prefix)
{
    return name.size() > prefix.size() && name.starts_with(prefix) && name[prefix.size()] >= '0' &&
           name[prefix.size()] <= '9';
}

// Virtual and optical disks that are never drives, by the kernel's names for them.
bool isVirtualByName(std::string_view name)
{
    static constexpr std::array<std::string_view, 9> prefixes{"loop", "ram", "zram", "nbd", "rbd", "drbd", "zd", "sr", "pmem"};
    for (const auto prefix : prefixes) {
        if (startsWithDigitAfter(name, prefix)) return true;
    }
    return false;
}

// Reads "major:minor", so "8:1" becomes {8, 1}. A missing file, a missing colon or a part that is
// not a 32-bit number gives nothing, and the device then cannot be found by number.
std::optional<std::pair<unsigned, unsigned>> deviceNumber(const fs::path& folder)
{
    const auto text = SysfsValues::readText(folder / "dev");
    if (!text) return std::nullopt;
    const auto colon = text->find(':');
    if (colon == std::string::npos) return std::nullopt;
    const auto major = SysfsValues::decimal(std::string_view(*text).substr(0, colon));
    const auto minor = SysfsValues::decimal(std::string_view(*text).substr(colon + 1));
    if (!major || !minor || *major > 0xFFFFFFFFu || *minor > 0xFFFFFFFFu) return std::nullopt;
    return std::pair{static_cast<unsigned>(*major), static_cast<unsigned>(*minor)};
}

std::vector<std::string> kernelNames(const fs::path& folder)
{
    auto names = SysfsValues::folderNames(folder);
    std::erase_if(names, [](const std::string& name) { return !isKernelName(name); });
    return names;
}

// The system's own folders, the name each counts as, and the folder it is
// part of unless it is a file system of its own. The EFI system partition
// and a Raspberry Pi's firmware partition are parts of /boot.
struct SystemFolder {
    const char* path;
    const char* countsAs;
    const char* within; // nothing for "/"
};
// scan compares each folder with its `within` folder, so a folder that merely lies in its parent's
// file system is not reported separately. An EFI partition of its own at /boot/efi is reported as
// "/boot".
constexpr SystemFolder systemFolders[] = {
    {"/", "/", nullptr},
    {"/boot", "/boot", "/"},
    {"/boot/efi", "/boot", "/boot"},
    {"/boot/firmware", "/boot", "/boot"},
    {"/usr", "/usr", "/"},
    {"/var", "/var", "/"},
    {"/home", "/home", "/"},
};

// Types such as "fuse.sshfs" are caught by the prefix, which takes in local FUSE file systems too.
// "fuseblk", used for FUSE on a block device, does not match and is still followed to its disk.
bool isNetworkFileSystem(std::string_view type)
{
    static constexpr std::array<std::string_view, 12> network{"nfs",  "nfs4",  "cifs",      "smb3",   "smbfs",  "9p",
                                                               "ceph", "afs",   "glusterfs", "lustre", "ncpfs",  "sshfs"};
    return type.starts_with("fuse.") || std::find(network.begin(), network.end(), type) != network.end();
}

// The hardware partitions of an eMMC (boot areas, the replay-protected
// area), which the kernel lists as disks of their own: mmcblk0boot0, mmcblk0rpmb.
bool isEMMCArea(std::string_view name)
{
    if (!startsWithDigitAfter(name, "mmcblk")) return false;
    // The search starts at 6, the length of "mmcblk". In "mmcblk0boot0" the digits end at 7 and
    // leave "boot0", an area; "mmcblk0" leaves nothing and is the card itself; "mmcblk0p1" leaves
    // "p1", which is no area.
    const auto digits = name.find_first_not_of("0123456789", 6);
    if (digits == std::string_view::npos) return false;
    const auto area = name.substr(digits);
    return area == "rpmb" || startsWithDigitAfter(area, "boot");
}

// Whether a whole disk of /sys/block is a drive (see HostDeviceTree.h).
// `disks` holds the resolved folders of every disk of /sys/block.
bool isDrive(const fs::path& sysReal, const fs::path& folder, const std::set<fs::path>& disks)
{
    // When the folder cannot be resolved only the two path tests are skipped; the tests by name
    // and attribute still decide.
    std::error_code error;
    const fs::path real = fs::canonical(folder, error);
    if (!error) {
        const std::string relative = real.lexically_relative(sysReal).generic_string();
        // Multipath NVMe namespaces live below devices/virtual/nvme-subsystem although real
        // hardware is behind them, so that folder is exempt from the rule for virtual devices.
        if (relative.starts_with("devices/virtual/") && !relative.starts_with("devices/virtual/nvme-subsystem/")) {
            return false;
        }
        // A disk inside another disk's folder is part of that disk (an eMMC's boot areas).
        if (disks.contains(real.parent_path())) return false;
    }
    if (isEMMCArea(folder.filename().string())) return false;
    // With NVMe multipath the kernel hides the disk of each single path; counting those would list
    // the same namespace more than once.
    if (SysfsValues::readText(folder / "hidden") == "1") return false;
    if (const auto type = SysfsValues::readText(folder / "device" / "type")) {
        const auto number = SysfsValues::decimal(*type);
        if (number == 4u || number == 5u || number == 7u) return false; // WORM, CD/DVD, optical memory
    }
    // Both values are needed: a fixed disk that reports size 0 still counts as a drive.
    if (SysfsValues::readText(folder / "removable") == "1" && SysfsValues::readText(folder / "size") == "0") {
        return false; // a card reader or drive bay without a medium
    }
    return true;
}

} // namespace

std::optional<HostBlockLayout::DeviceNumber> HostBlockLayout::statDevice(const std::string& path)
{
    // An automount point not yet mounted is not mounted by looking at it.
    struct stat info {};
    // st_dev is the device of the file system the path lies on, not a number of the file itself,
    // which is why an ordinary folder can be asked about.
    if (::fstatat(AT_FDCWD, path.c_str(), &info, AT_NO_AUTOMOUNT) != 0) return std::nullopt;
    return DeviceNumber{gnu_dev_major(info.st_dev), gnu_dev_minor(info.st_dev)};
}

HostBlockLayout HostBlockLayout::scan(const fs::path& sys, const MountTable& mounts, const SwapTable& swaps,
                                      const PathDevice& deviceOf)
{
    HostBlockLayout scan;
    const fs::path block = sys / "block";
    std::error_code error;
    const fs::path sysReal = fs::canonical(sys, error);
    for (const auto& name : kernelNames(block)) {
        if (isVirtualByName(name)) continue;
        Device device;
        device.name = name;
        device.folder = block / name;
        // The kind comes from the name alone. "md_" covers arrays with a name in place of a
        // number, such as "md_home"; a name that fits neither layer form counts as a disk.
        if (name.starts_with("dm-")) device.kind = Kind::deviceMapper;
        else if (startsWithDigitAfter(name, "md") || name.starts_with("md_")) device.kind = Kind::softwareRAID;
        else device.kind = Kind::disk;
        device.number = deviceNumber(device.folder);
        device.holders = kernelNames(device.folder / "holders");
        if (device.kind != Kind::disk) device.slaves = kernelNames(device.folder / "slaves");
        if (auto sequence = SysfsValues::readText(device.folder / "diskseq")) device.sequence = *sequence;
        if (device.kind == Kind::deviceMapper) {
            if (auto mapperName = SysfsValues::readText(device.folder / "dm" / "name"); mapperName && !mapperName->empty()) {
                scan.byMapperName_.emplace(*mapperName, name);
            }
        }
        // Partitions are the sub-folders named after the disk that hold a "partition" file.
        for (const auto& child : SysfsValues::folderNames(device.folder)) {
            // A partition's name extends its disk's name, as "sda1" does "sda". The "partition"
            // file then settles it, and only its presence matters, not its content.
            if (child.size() <= name.size() || !child.starts_with(name) || !isKernelName(child)) continue;
            const fs::path folder = device.folder / child;
            if (!SysfsValues::readFile(folder / "partition", 64)) continue;
            Device partition;
            partition.name = child;
            partition.kind = Kind::partition;
            partition.folder = folder;
            partition.number = deviceNumber(folder);
            // `disk` can also name a layer, as for a partition of md0; collectBelow then goes on
            // from that layer to the disks under it.
            partition.disk = name;
            partition.holders = kernelNames(folder / "holders");
            // Partitions share the disk's sequence because HostDeviceTree puts it into the key of
            // their media entries too.
            partition.sequence = device.sequence;
            device.partitions.push_back(child);
            scan.devices_.emplace(child, std::move(partition));
        }
        // Stored last, because the move empties `device`, whose name and sequence the partitions
        // above were filled from.
        scan.devices_.emplace(name, std::move(device));
    }
    // isDrive looks a disk's parent folder up among all the disk folders, so this set must be
    // complete before the first call.
    std::set<fs::path> diskFolders;
    for (const auto& [name, device] : scan.devices_) {
        if (device.number) scan.byNumber_.emplace(*device.number, name);
        if (device.kind != Kind::disk) continue;
        std::error_code unresolved;
        if (auto real = fs::canonical(device.folder, unresolved); !unresolved) diskFolders.insert(std::move(real));
    }
    // The map is ordered by name, which makes drives_ sorted as text: sda, sdaa, sdb.
    for (const auto& [name, device] : scan.devices_) {
        if (device.kind == Kind::disk && isDrive(sysReal, device.folder, diskFolders)) scan.drives_.push_back(name);
    }

    // holding looks devices up by number and by name, so this step and the swap step must come
    // after byNumber_ and byMapperName_ are filled.
    for (const auto& folder : systemFolders) {
        const auto* device = scan.holding(folder.path, mounts, deviceOf);
        if (!device) continue;
        // A folder on the same file system as the one it is part of adds nothing.
        if (folder.within && scan.holding(folder.within, mounts, deviceOf) == device) continue;
        // A layer can span several disks: with "/" on a mirror of sda and sdb, both are marked.
        for (const auto& drive : scan.drivesBelow(device->name)) scan.use_[drive].folders.insert(folder.countsAs);
    }
    for (const auto& area : swaps.areas()) {
        // A swap partition is named by its own /dev path. A swap file is an ordinary path, so it
        // is found the way a folder is, through the file system that holds it.
        const Device* device = area.isPartition ? scan.byDevicePath(area.path) : scan.holding(area.path, mounts, deviceOf);
        if (!device) continue;
        for (const auto& drive : scan.drivesBelow(device->name)) scan.use_[drive].activeSwap = true;
    }
    // Only layers directly on the disk or its partitions are listed: with dm-1 on dm-0 on sda2,
    // sda gets dm-0 alone. Sorting first lets unique drop a layer that holds two partitions of the
    // same disk.
    for (const auto& drive : scan.drives_) {
        const auto& device = scan.devices_.at(drive);
        std::vector<std::string> layers = device.holders;
        for (const auto& partition : device.partitions) {
            for (const auto& holder : scan.devices_.at(partition).holders) layers.push_back(holder);
        }
        std::sort(layers.begin(), layers.end());
        layers.erase(std::unique(layers.begin(), layers.end()), layers.end());
        if (!layers.empty()) scan.use_[drive].layers = std::move(layers);
    }
    return scan;
}

const HostBlockLayout::Device* HostBlockLayout::device(std::string_view name) const
{
    const auto found = devices_.find(std::string(name));
    return found == devices_.end() ? nullptr : &found->second;
}

const HostBlockLayout::Device* HostBlockLayout::mounted(const MountTable::Mount& mount) const
{
    // The number is tried first because a source need not name a device in /sys/block, as with
    // "/dev/root". File systems such as btrfs report a number that belongs to no block device, and
    // for them the source decides.
    if (const auto found = byNumber_.find({mount.major, mount.minor}); found != byNumber_.end()) {
        return device(found->second);
    }
    return byDevicePath(mount.source);
}

const HostBlockLayout::Device* HostBlockLayout::byDevicePath(std::string_view path) const
{
    // Nothing is looked up on disk here, so links such as /dev/disk/by-uuid/... are not followed;
    // the slash left in the name makes isKernelName refuse them.
    if (!path.starts_with("/dev/")) return nullptr;
    path.remove_prefix(5);
    if (path.starts_with("mapper/")) {
        const auto found = byMapperName_.find(path.substr(7));
        return found == byMapperName_.end() ? nullptr : device(found->second);
    }
    if (!isKernelName(path)) return nullptr;
    return device(path);
}

const HostBlockLayout::Device* HostBlockLayout::holding(const std::string& path, const MountTable& mounts,
                                                        const PathDevice& deviceOf) const
{
    const auto* mount = mounts.holding(path);
    // A folder on a network file system lies on no disk of this machine, and
    // looking at it can wait as long as an unreachable server makes it.
    if (mount && isNetworkFileSystem(mount->fileSystem)) return nullptr;
    // A number that belongs to no known block device is not the final answer: the lookup goes on
    // to the mount table, which finds btrfs by its source.
    if (deviceOf) {
        if (const auto number = deviceOf(path)) {
            if (const auto found = byNumber_.find(*number); found != byNumber_.end()) return device(found->second);
        }
    }
    return mount ? mounted(*mount) : nullptr;
}

std::vector<const HostBlockLayout::Device*> HostBlockLayout::devicesOn(std::string_view drive) const
{
    std::vector<const Device*> found;
    // Asks for each device which drives it lies on, so a layer across two drives is returned for
    // both. The result is in name order, not in stacking order.
    for (const auto& [name, device] : devices_) {
        if (drivesBelow(name).contains(std::string(drive))) found.push_back(&device);
    }
    return found;
}

std::set<std::string> HostBlockLayout::drivesBelow(std::string_view name) const
{
    std::set<std::string> found;
    collectBelow(name, found, 0);
    return found;
}

// Follows dm-0 to its slave sda2 at depth 1 and to sda at depth 2, where the disk is recorded. No
// visited list is kept: the depth limit ends a loop, and the set absorbs a disk reached by two
// ways. An unknown name adds nothing.
void HostBlockLayout::collectBelow(std::string_view name, std::set<std::string>& found, int depth) const
{
    if (depth > maxLayerDepth) return;
    const auto* device = this->device(name);
    if (!device) return;
    switch (device->kind) {
    // A disk that isDrive turned down is recorded too, so the result can hold names that are not
    // in drives().
    case Kind::disk: found.insert(device->name); return;
    case Kind::partition: collectBelow(device->disk, found, depth + 1); return;
    case Kind::deviceMapper:
    case Kind::softwareRAID:
        for (const auto& slave : device->slaves) collectBelow(slave, found, depth + 1);
        return;
    }
}

HostBlockLayout::SystemUse HostBlockLayout::systemUse(std::string_view drive) const
{
    // A drive with nothing recorded gets an empty SystemUse, and so does an unknown name; callers
    // cannot tell the two apart.
    const auto found = use_.find(drive);
    return found == use_.end() ? SystemUse{} : found->second;
}

} // namespace Platform
