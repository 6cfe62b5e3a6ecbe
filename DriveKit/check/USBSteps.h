#pragma once

#include "DriveKit/check/Checker.h"
#include "DriveKit/usb/HandedOverDrive.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace DriveKit {

// Every step of the USB hand-over with an effect outside the process, one
// replaceable operation each, so the sequence itself (`Checker::handOver`) is
// control flow that a caller can drive with steps of its own. The drive
// library's own code uses it; programs call `Checker::check`.
struct Checker::USBSteps {
    // The process may take a USB device over.
    std::function<bool()> isRoot;
    // A backup is being written to the drive.
    std::function<bool(const Drive&)> backupRunning;
    // Holder lines for the mount points, each beginning with the process's name.
    std::function<std::vector<std::string>(const std::vector<std::string>& mountPoints)> openFileHolders;
    // Unmounts every volume of a whole disk (30 s at most with the default step).
    std::function<Support::Result<void, Error>(const std::string& bsdName)> unmountWhole;
    // Asks for a whole disk's volumes to be mounted again; reports nothing.
    std::function<void(const std::string& bsdName)> mountWhole;
    // The mount points of a whole disk's volumes as they are now, in volume order.
    std::function<std::vector<std::string>(const std::string& bsdName)> stillMounted;
    // Takes the USB device at the location over.
    std::function<Support::Result<std::shared_ptr<HandedOverDrive>, Error>(std::int64_t locationID)> capture;
    // Waits for the drive at the location to come back with that many volumes mounted; reports nothing.
    std::function<void(std::int64_t locationID, std::int64_t expectedVolumes, const Log& log)> waitForReturn;

    // The steps on the services: the effective user id (or the services' own
    // test), the backup and open-file probes, the arbiter's whole-disk unmount
    // (30 s) and mount, a fresh discovery of the disk, a capture whose last
    // look before detaching the kernel driver refuses while any volume of the
    // device is mounted, a program holds a device node of its disks or their
    // volumes open ("dd (PID 4242) has /dev/sdb open": `busy`), or storage is
    // built on them or swap in use (`unsafe`), and the wait with its 120 s.
    // `log` takes the lines of the probes and the capture.
    static USBSteps standard(const Services& services, const Log& log);
};

} // namespace DriveKit
