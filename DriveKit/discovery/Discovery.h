#pragma once

#include "DriveKit/model/Drive.h"
#include "Platform/devicetree/DeviceTree.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace DriveKit {

// Lists the drives attached to the machine and describes each as a `Drive`.
// One drive is one whole, physical disk: partitions, the disks that
// containers, software RAID sets and disk images present, and virtual disks
// are not drives of their own; a RAID set's members are, each carrying the
// facts of its set.
//
// Every call takes a fresh snapshot of the device tree it was given and
// keeps nothing, so calls may run on several threads at once. Calls block
// while the tree is read: make them off the main thread. Discovery reports no
// errors: a fact that cannot be read is absent (or takes the fallback named
// in `Drive`), a disk that cannot be described is not listed.
//
// The static forms take a snapshot the caller already holds, so a caller
// that asks several questions (the USB health check, the drive watcher) reads
// the machine once.
class Discovery {
public:
    // The tree must outlive the Discovery.
    explicit Discovery(const Platform::DeviceTree& tree) : tree_(tree) {}

    // Every drive, sorted by BSD name with numbers compared by value (disk2,
    // disk4, disk10); empty when the machine's devices cannot be read.
    std::vector<Drive> allDrives() const;
    // `allDrives()` without the internal NVMe SSD, in the same order.
    std::vector<Drive> externalDrives() const;
    // The drive of that whole-disk name; nothing for a partition's name, a
    // volume's, a disk that is not a drive, or a name the tree does not hold.
    std::optional<Drive> drive(std::string_view bsdName) const;

    static std::vector<Drive> allDrives(const Platform::DeviceSnapshot& tree);
    static std::optional<Drive> drive(const Platform::DeviceSnapshot& tree, std::string_view bsdName);
    // The drives below the USB device at the location (`USBInfo::locationID`),
    // in the order of `allDrives`: what a capture of that device takes away.
    static std::vector<Drive> drivesAtUSBLocation(const Platform::DeviceSnapshot& tree, std::int64_t locationID);

    // The facts the media below a whole disk give.
    struct MediaFacts {
        std::vector<Volume> volumes;     // in registry order; the whole disk's own volume first
        bool isRAIDMember = false;       // some partition is a software RAID member
        bool raidHostsCWD = false;       // it is a member and the current directory lies on a RAID set
        std::optional<RAIDInfo> raid;    // the first member's set that could be found
    };

    // The drive a whole disk's media entry describes, or nothing when the
    // entry is not one (see the rules in Discovery.cpp).
    static std::optional<Drive> makeDrive(const Platform::DeviceSnapshot& tree, const Platform::DeviceEntry& media);
    static MediaFacts mediaFacts(const Platform::DeviceSnapshot& tree, const Platform::DeviceEntry& media);
    // A volume from a media entry's name and description: nothing when it has
    // neither a volume name nor a mount point.
    static std::optional<Volume> volume(std::string bsdName, const std::optional<Platform::DiskDescription>& description,
                                        const Platform::DeviceEntry& entry);
    // The entry or one above it says "NVMe SMART Capable" true.
    static bool hasNVMeSMART(const Platform::DeviceSnapshot& tree, const Platform::DeviceEntry& entry);
    // The entry or one above it says "SMART Capable" true: ATA SMART commands
    // reach the drive through the system (a SATA disk on Linux's ATA driver).
    static bool hasATASMART(const Platform::DeviceSnapshot& tree, const Platform::DeviceEntry& entry);

    // Software RAID and Thunderbolt facts.

    // Partition types that mark a software RAID member: Apple RAID (online
    // and offline, by name and GPT type) and Linux RAID (GPT type, MBR type FDh).
    static const std::set<std::string, std::less<>>& raidContentHints();
    // The set with that UUID, described for a member with that status;
    // nothing when no set has the UUID.
    static std::optional<RAIDInfo> raidInfo(const Platform::DeviceSnapshot& tree, std::string_view setUUID,
                                            const std::optional<std::string>& memberStatus);
    // A set's own facts, with the fallbacks "RAID set", "RAID", "Unknown" and 0.
    static RAIDInfo raidInfo(const Platform::DeviceEntry& set, const std::optional<std::string>& memberStatus,
                             const std::optional<std::string>& setBSDName);
    // The current directory lies on a software RAID set (true when where it
    // lies cannot be found out).
    static bool currentDirectoryIsOnAppleRAID(const Platform::DeviceSnapshot& tree);
    // The device the current directory's file system is mounted from, by its
    // name ("disk5s1", "sdc1"); nothing when it cannot be told.
    static std::optional<std::string> currentDirectoryDevice(const Platform::DeviceSnapshot& tree);
    // The tunnel an external NVMe drive's PCIe link runs through; `unknown`
    // when no Thunderbolt controller or router can be found for it.
    static LinkInfo::Tunnel thunderboltTunnel(const Platform::DeviceSnapshot& tree, const Platform::DeviceEntry& media);
    // The first four bytes of binary data, little-endian; nothing for shorter data or another type.
    static std::optional<std::uint32_t> phandle(const nlohmann::json& value);

    // Orders BSD names as discovery lists them: digit runs by value, the rest
    // by character without regard to case (disk2 < disk4 < disk10, sda < sdb).
    static bool bsdNameLess(std::string_view a, std::string_view b);

private:
    const Platform::DeviceTree& tree_;
};

} // namespace DriveKit
