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

    SMARTProtocol protocol = SMARTProtocol::ata;
    std::string disk;          // the whole disk's name: sda, nvme0n1
    std::string devicePath;    // /dev/sda, /dev/nvme0n1
    std::string sysfsPath;     // /sys/block/sda
    std::optional<DeviceNumber> deviceNumber; // from sysfs, once located: the node must be this device

    // sdX (ATA) or nvmeXnY (NVMe); nothing for any other name, one that is
    // not plain (`DiskName::isPlain`), or a name of the other protocol.
    static std::optional<HostDiskNode> forDisk(std::string_view name, SMARTProtocol protocol);
    // True when the disk's resolved sysfs path runs through a libata port
    // (a component "ata<N>"), the disks whose ATA commands the kernel passes on.
    static bool isOnATAPort(std::string_view resolvedSysfsPath);

    // The whole disk of that name and protocol attached now, with the device
    // number its node must have: noDevice for a name of another form (a
    // partition, a path, another protocol's disk) or a disk that is not
    // attached; unsupported for an ATA name on no libata port (USB, SAS,
    // virtual disks), whose ATA commands the system does not pass on.
    static Support::Result<HostDiskNode, IOReturn> locate(std::string_view name, SMARTProtocol protocol,
                                                          const std::filesystem::path& sysBlockFolder = "/sys/block",
                                                          const std::filesystem::path& devFolder = "/dev");
    // "8:0" as sysfs writes a device number; nothing for any other text.
    static std::optional<DeviceNumber> parseDeviceNumber(std::string_view text);
};

} // namespace Platform
