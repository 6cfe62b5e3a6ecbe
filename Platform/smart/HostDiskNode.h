#pragma once

#include "Platform/smart/SMARTClients.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Platform {

// Where the host sends a whole disk's SMART commands: the disk's own block
// device. For NVMe that is the namespace's node, not the controller's: the
// kernel passes admin commands on to the controller the namespace belongs to
// (under native multipath, to one that reaches it), while the digits in a
// namespace's name need not be its controller's number. Pure naming rules;
// whether the node exists and takes the commands is for the caller to find out.
struct HostDiskNode {
    SMARTProtocol protocol = SMARTProtocol::ata;
    std::string disk;          // the whole disk's name: sda, nvme0n1
    std::string devicePath;    // /dev/sda, /dev/nvme0n1
    std::string sysfsPath;     // /sys/block/sda

    // sdX (ATA) or nvmeXnY (NVMe); nothing for any other name, one that is
    // not plain (`DiskName::isPlain`), or a name of the other protocol.
    static std::optional<HostDiskNode> forDisk(std::string_view name, SMARTProtocol protocol);
    // True when the disk's resolved sysfs path runs through a libata port
    // (a component "ata<N>"), the disks whose ATA commands the kernel passes on.
    static bool isOnATAPort(std::string_view resolvedSysfsPath);
};

} // namespace Platform
