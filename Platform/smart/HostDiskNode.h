#pragma once

#include "Platform/smart/SMARTClients.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Platform {

// Where the host sends a whole disk's SMART commands: an ATA disk's own block
// device, or the controller of an NVMe namespace. Pure naming rules; whether
// the node exists and takes the commands is for the caller to find out.
struct HostDiskNode {
    SMARTProtocol protocol = SMARTProtocol::ata;
    std::string disk;          // the whole disk's name: sda, nvme0n1
    std::string devicePath;    // /dev/sda, /dev/nvme0
    std::string sysfsPath;     // /sys/block/sda
    std::uint32_t namespaceID = 0; // the namespace's number in its name (NVMe), else 0

    // Only lower-case letters and digits: the check every outside name passes
    // before any /dev or /sys path is built from it.
    static bool isSafeDiskName(std::string_view name);
    // sdX (ATA) or nvmeXnY (NVMe); nothing for any other or unsafe name, or
    // a name of the other protocol.
    static std::optional<HostDiskNode> forDisk(std::string_view name, SMARTProtocol protocol);
    // True when the disk's resolved sysfs path runs through a libata port
    // (a component "ata<N>"), the disks whose ATA commands the kernel passes on.
    static bool isOnATAPort(std::string_view resolvedSysfsPath);
};

} // namespace Platform
