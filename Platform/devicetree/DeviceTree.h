#pragma once

#include "Platform/devicetree/DeviceSnapshot.h"
#include "Support/Result.h"

#include <memory>
#include <string>

namespace Platform {

class Machine;

// The stand-in for a Mac's I/O registry: the machine's storage devices as a
// tree of entries with classes, properties and parents (DeviceEntry), together
// with the disk-arbitration description of each media entry and where the
// process's current directory lies.
//
// Two backends:
//  - HostDeviceTree reads this Linux computer's sysfs, the udev database,
//    /proc/self/mountinfo and /proc/swaps, and maps what it finds onto the
//    registry's shape (its header lists the mapping);
//  - SimulatedDeviceTree answers from the "deviceTree" section of a machine
//    file (fixtures/machines/README.md).
//
// What the tree holds, in the registry's shape, for each whole disk:
//   [IOPCIDevice with link facts] → [IONVMeController] or [IOUSBHostDevice]
//     → a block storage device (conforms to IOBlockStorageDevice; protocol and
//       device characteristics) → IOBlockStorageDriver → IOMedia (Whole)
//       → partitions (IOMedia) → layers stacked on them (software RAID
//         members and sets, device-mapper layers) → their media …
// plus the Thunderbolt controllers and routers and the software RAID sets,
// which readers find by class.
//
// Readers never hold on to the system: `snapshot()` reads everything once
// and hands back a value. Class names and property keys: RegistryNames.h.
class DeviceTree {
public:
    virtual ~DeviceTree() = default;

    // Reads the machine's devices afresh. Never fails: what cannot be read is
    // left out (an unreadable fact is absent, an unreadable disk is not listed),
    // and a machine whose devices cannot be read at all gives an empty tree.
    virtual DeviceSnapshot snapshot() const = 0;

    // The backend for a machine: the simulated machine's section, or this
    // computer's. Fails only for a simulated machine whose section is malformed.
    static Support::Result<std::unique_ptr<DeviceTree>, std::string> forMachine(const Machine& machine);
};

} // namespace Platform
