#pragma once

#include "Platform/devicetree/MountTable.h"
#include "Platform/devicetree/SwapTable.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace Platform {

// The block devices of /sys/block as the host backend sees them before it
// builds its tree: which are drives, which are partitions of them, which are
// layers (device-mapper, md) stacked on them, and what the running system
// keeps on each drive. Internal to the host backend.
class HostBlockLayout {
public:
    enum class Kind { disk, partition, deviceMapper, softwareRAID };

    using DeviceNumber = std::pair<unsigned, unsigned>; // major, minor
    // The device number of the file system a path lies on, as stat(2) gives
    // it (st_dev); nothing when the path cannot be looked at. Injectable so
    // that tests of a copied tree do not see this machine's devices.
    using PathDevice = std::function<std::optional<DeviceNumber>(const std::string& path)>;
    static std::optional<DeviceNumber> statDevice(const std::string& path);

    // How deep layers stacked on layers are followed; sysfs can hold a loop.
    static constexpr int maxLayerDepth = 16;

    struct Device {
        std::string name;
        Kind kind = Kind::disk;
        std::filesystem::path folder;         // <sys>/block/<disk>[/<partition>]
        std::optional<DeviceNumber> number;
        std::string disk;                     // a partition's whole disk (or layer it belongs to)
        std::vector<std::string> partitions;  // a disk's or layer's partitions, in order
        std::vector<std::string> holders;     // devices stacked directly on this one
        std::vector<std::string> slaves;      // a layer's devices, in order
        std::string sequence;                 // the kernel's disk sequence number, when it has one
    };

    // What the running system keeps on one whole disk.
    struct SystemUse {
        std::set<std::string> folders;        // of "/", "/boot", "/usr", "/home"
        bool activeSwap = false;
        std::vector<std::string> layers;      // devices stacked on it or its partitions
    };

    // Reads <sys>/block. What the running system keeps where is found from
    // the device each system folder itself lies on: its device number
    // (`deviceOf`, which may be empty) where that is a block device, else the
    // mount table's mount holding the folder. So "/" is found where the mount
    // table has no entry for it (a chroot, some containers), and a mount below
    // a system folder (a stick at /home/<user>/usb) is not the folder.
    static HostBlockLayout scan(const std::filesystem::path& sys, const MountTable& mounts, const SwapTable& swaps,
                                const PathDevice& deviceOf = {});

    const std::map<std::string, Device>& devices() const { return devices_; }
    const Device* device(std::string_view name) const;
    // The whole disks that are drives, sorted by name.
    const std::vector<std::string>& drives() const { return drives_; }
    // The device a mount is of: by its device number, else by a /dev/ source.
    const Device* mounted(const MountTable::Mount& mount) const;
    // The device a /dev path names: /dev/sda1, /dev/dm-0, /dev/mapper/<name>.
    const Device* byDevicePath(std::string_view path) const;
    // The device the file system holding a path lies on: by the path's own
    // device number when that is one of the block devices, else by the mount
    // table's mount holding the path; nothing for a file system without a
    // block device (tmpfs, overlay, a network file system, whose folders are
    // not looked at: an unreachable server would hold the look up).
    const Device* holding(const std::string& path, const MountTable& mounts, const PathDevice& deviceOf) const;
    // The device itself, its partitions and every layer built on them, at any depth.
    std::vector<const Device*> devicesOn(std::string_view drive) const;
    // The drives a device lies on: itself, its disk, or every drive below a layer.
    std::set<std::string> drivesBelow(std::string_view name) const;
    SystemUse systemUse(std::string_view drive) const;

private:
    std::map<std::string, Device> devices_;
    std::map<DeviceNumber, std::string> byNumber_;
    std::map<std::string, std::string, std::less<>> byMapperName_;
    std::vector<std::string> drives_;
    std::map<std::string, SystemUse, std::less<>> use_;

    void collectBelow(std::string_view name, std::set<std::string>& found, int depth) const;
};

} // namespace Platform
