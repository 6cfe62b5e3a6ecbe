#include "Platform/devicetree/HostBlockLayout.h"

#include "Platform/MountConventions.h"
#include "Platform/devicetree/SysfsValues.h"

#include <algorithm>
#include <array>

namespace Platform {

namespace fs = std::filesystem;

namespace {

// Kernel block device names: letters, digits and a few separators, never a path.
bool isKernelName(std::string_view name)
{
    if (name.empty() || name.size() > 64 || name.front() == '.') return false;
    for (const char c : name) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                           c == '_' || c == '.' || c == ':' || c == '!';
        if (!plain) return false;
    }
    return true;
}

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

// Whether a mount point is one of the system's own folders, and which.
std::optional<std::string> systemFolder(std::string_view mountPoint)
{
    if (mountPoint == "/") return std::string("/");
    for (const std::string_view folder : {"/boot", "/usr", "/home"}) {
        if (MountConventions::lies(mountPoint, folder)) return std::string(folder);
    }
    return std::nullopt;
}

// Whether a whole disk of /sys/block is a drive (see HostDeviceTree.h).
bool isDrive(const fs::path& sysReal, const fs::path& folder)
{
    std::error_code error;
    const fs::path real = fs::canonical(folder, error);
    if (!error) {
        const std::string relative = real.lexically_relative(sysReal).generic_string();
        if (relative.starts_with("devices/virtual/") && !relative.starts_with("devices/virtual/nvme-subsystem/")) {
            return false;
        }
    }
    if (SysfsValues::readText(folder / "hidden") == "1") return false;
    if (const auto type = SysfsValues::readText(folder / "device" / "type")) {
        const auto number = SysfsValues::decimal(*type);
        if (number == 4u || number == 5u || number == 7u) return false; // WORM, CD/DVD, optical memory
    }
    if (SysfsValues::readText(folder / "removable") == "1" && SysfsValues::readText(folder / "size") == "0") {
        return false; // a card reader or drive bay without a medium
    }
    return true;
}

} // namespace

HostBlockLayout HostBlockLayout::scan(const fs::path& sys, const MountTable& mounts, const SwapTable& swaps)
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
            if (child.size() <= name.size() || !child.starts_with(name) || !isKernelName(child)) continue;
            const fs::path folder = device.folder / child;
            if (!SysfsValues::readFile(folder / "partition", 64)) continue;
            Device partition;
            partition.name = child;
            partition.kind = Kind::partition;
            partition.folder = folder;
            partition.number = deviceNumber(folder);
            partition.disk = name;
            partition.holders = kernelNames(folder / "holders");
            partition.sequence = device.sequence;
            device.partitions.push_back(child);
            scan.devices_.emplace(child, std::move(partition));
        }
        scan.devices_.emplace(name, std::move(device));
    }
    for (const auto& [name, device] : scan.devices_) {
        if (device.number) scan.byNumber_.emplace(*device.number, name);
        if (device.kind == Kind::disk && isDrive(sysReal, device.folder)) scan.drives_.push_back(name);
    }

    for (const auto& mount : mounts.mounts()) {
        const auto folder = systemFolder(mount.mountPoint);
        if (!folder) continue;
        const auto* device = scan.mounted(mount);
        if (!device) continue;
        for (const auto& drive : scan.drivesBelow(device->name)) scan.use_[drive].folders.insert(*folder);
    }
    for (const auto& area : swaps.areas()) {
        const Device* device = nullptr;
        if (area.isPartition) {
            device = scan.byDevicePath(area.path);
        } else if (const auto* mount = mounts.holding(area.path)) {
            device = scan.mounted(*mount);
        }
        if (!device) continue;
        for (const auto& drive : scan.drivesBelow(device->name)) scan.use_[drive].activeSwap = true;
    }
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
    if (const auto found = byNumber_.find({mount.major, mount.minor}); found != byNumber_.end()) {
        return device(found->second);
    }
    return byDevicePath(mount.source);
}

const HostBlockLayout::Device* HostBlockLayout::byDevicePath(std::string_view path) const
{
    if (!path.starts_with("/dev/")) return nullptr;
    path.remove_prefix(5);
    if (path.starts_with("mapper/")) {
        const auto found = byMapperName_.find(path.substr(7));
        return found == byMapperName_.end() ? nullptr : device(found->second);
    }
    if (!isKernelName(path)) return nullptr;
    return device(path);
}

std::set<std::string> HostBlockLayout::drivesBelow(std::string_view name) const
{
    std::set<std::string> found;
    collectBelow(name, found, 0);
    return found;
}

void HostBlockLayout::collectBelow(std::string_view name, std::set<std::string>& found, int depth) const
{
    if (depth > maxLayerDepth) return;
    const auto* device = this->device(name);
    if (!device) return;
    switch (device->kind) {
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
    const auto found = use_.find(drive);
    return found == use_.end() ? SystemUse{} : found->second;
}

} // namespace Platform
