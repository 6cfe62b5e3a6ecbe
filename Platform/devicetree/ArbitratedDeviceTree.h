#pragma once

#include "Platform/devicetree/DeviceTree.h"
#include "Platform/diskarb/SimulatedDiskArb.h"

#include <memory>

namespace Platform {

// A simulated machine's device tree as its disk arbiter has it now. The
// machine file's tree is written once, as the machine stands at the start;
// the arbiter's timeline, its unmounts and mounts, and USB captures change
// what is attached and mounted as time goes on. Each snapshot is the file's
// tree with:
//  - every whole disk the arbiter lists but holds detached left out, with
//    everything below it (a disk unplugged, or whose USB device is taken);
//  - every volume the arbiter lists mounted where the arbiter says, or not
//    mounted at all.
// Entries the arbiter does not list stay as the file has them. So discovery,
// the drive watcher and the USB health check see one consistent machine, as
// they see the host's sysfs and mount table.
class ArbitratedDeviceTree final : public DeviceTree {
public:
    ArbitratedDeviceTree(std::shared_ptr<const DeviceTree> written, std::shared_ptr<const SimulatedDiskArb> arbiter)
        : written_(std::move(written)), arbiter_(std::move(arbiter))
    {
    }

    DeviceSnapshot snapshot() const override;

private:
    std::shared_ptr<const DeviceTree> written_;
    std::shared_ptr<const SimulatedDiskArb> arbiter_;
};

} // namespace Platform
