#pragma once

#include "DriveKit/model/LinkInfo.h"
#include "DriveKit/model/RAIDInfo.h"
#include "DriveKit/model/Transport.h"
#include "DriveKit/model/USBInfo.h"
#include "DriveKit/model/Volume.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace DriveKit {

// One whole, physical drive as discovery found it. A plain value: copied,
// never shared, holding no handle to the system. After discovery only `raid`,
// `blockSize` and `onAppleFabric` are changed.
struct Drive {
    std::string bsdName;             // the whole disk's name (disk4, sda, nvme0n1)
    std::string model;               // product name; "Unknown drive" when none is known
    std::int64_t sizeBytes = 0;      // capacity in bytes; 0 when the system reports none
    Transport transport = Transport::other;
    std::optional<bool> isSolidState; // absent when the system does not tell
    std::optional<USBInfo> usb;      // present when the drive sits below a USB device
    std::optional<LinkInfo> link;    // speed and ceiling of the link, when known
    std::vector<Volume> volumes;     // named or mounted volumes, in the system's order
    bool isRAIDMember = false;       // some partition is a member of a software RAID set
    std::optional<RAIDInfo> raid;    // the set, when it could be found
    std::optional<int> blockSize;    // the media's preferred block size in bytes
    bool onAppleFabric = false;      // attached through the Apple silicon fabric
    bool isInternal = false;         // the device tree places it inside the machine (interconnect location "Internal")
    bool hostsCurrentDirectory = false; // the process's current directory lies on the drive
    bool hostsBootVolume = false;    // one of the volumes is mounted at "/"

    // What else the running system keeps on the drive. Only the Linux host
    // sets these (a Mac's discovery leaves them empty); each keeps the drive
    // from being taken over.
    std::vector<std::string> heldSystemFolders; // "/boot", "/usr", "/home" mounted from it, directly or through layers
    bool holdsActiveSwap = false;               // active swap space lies on it
    std::vector<std::string> stackedLayers;     // devices built on it: dm-crypt, LVM (dm-0), software RAID (md0)

    // A copy named `name`, with the given solid-state flag or the drive's own when none is given.
    Drive named(std::string name, std::optional<bool> solidState = std::nullopt) const;
};

} // namespace DriveKit
