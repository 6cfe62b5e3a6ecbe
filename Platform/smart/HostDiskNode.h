#pragma once

#include "Platform/smart/IOReturn.h"
#include "Platform/smart/SMARTClients.h"
#include "Support/Result.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace Platform {

// Where the host sends a whole disk's SMART commands: the disk's own block
// device. For NVMe that is the namespace's node, not the controller's: the
// kernel passes admin commands on to the controller the namespace belongs to
// (under native multipath, to one that reaches it), while the digits in a
// namespace's name need not be its controller's number. `forDisk` and the
// predicates are pure naming rules; `locate` also asks sysfs whether the disk
// is attached now.
struct HostDiskNode {
    struct DeviceNumber {
        unsigned major = 0;
        unsigned minor = 0;
        bool operator==(const DeviceNumber&) const = default;
    };

    // How an ATA disk's commands reach it: the kernel's own ATA driver
    // passes them to the drive, and so does a USB enclosure's bridge behind
    // the kernel's USB storage drivers (SCSI / ATA translation in the bridge).
    enum class ATARoad { libata, usbStorage, uas };

    SMARTProtocol protocol = SMARTProtocol::ata;
    std::string disk;          // the whole disk's name: sda, nvme0n1
    std::string devicePath;    // /dev/sda, /dev/nvme0n1
    std::string sysfsPath;     // /sys/block/sda
    std::optional<DeviceNumber> deviceNumber; // from sysfs, once located: the node must be this device
    std::optional<ATARoad> ataRoad;           // an ATA disk's, once located

    bool isOnUSB() const { return ataRoad == ATARoad::usbStorage || ataRoad == ATARoad::uas; }

    // sdX (ATA) or nvmeXnY (NVMe); nothing for any other name, one that is
    // not plain (`DiskName::isPlain`), or a name of the other protocol.
    static std::optional<HostDiskNode> forDisk(std::string_view name, SMARTProtocol protocol);
    // True when the disk's resolved sysfs path runs through a libata port
    // (a component "ata<N>"), the disks whose ATA commands the kernel passes on.
    static bool isOnATAPort(std::string_view resolvedSysfsPath);
    // The USB interface a disk's resolved sysfs path runs through (its folder,
    // a component like "2-1.4:1.0"), or nothing for a disk not on USB.
    static std::optional<std::filesystem::path> usbInterfaceOf(const std::filesystem::path& resolvedSysfsPath);
    // How ATA commands reach the disk at that resolved sysfs path: a libata
    // port, or a USB interface bound to usb-storage or uas; nothing for any
    // other disk (SAS, virtual disks, a USB interface on another driver).
    static std::optional<ATARoad> ataRoadOf(const std::filesystem::path& resolvedSysfsPath);

    // The whole disk of that name and protocol attached now, with the device
    // number its node must have: noDevice for a name of another form (a
    // partition, a path, another protocol's disk) or a disk that is not
    // attached; unsupported for an ATA name that no ATA road reaches (SAS,
    // virtual disks), whose ATA commands the system does not pass on.
    static Support::Result<HostDiskNode, IOReturn> locate(std::string_view name, SMARTProtocol protocol,
                                                          const std::filesystem::path& sysBlockFolder = "/sys/block",
                                                          const std::filesystem::path& devFolder = "/dev");
    // "8:0" as sysfs writes a device number; nothing for any other text.
    static std::optional<DeviceNumber> parseDeviceNumber(std::string_view text);
};

} // namespace Platform
