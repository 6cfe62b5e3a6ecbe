#pragma once

#include "Platform/Machine.h"
#include "Platform/devicetree/DeviceTree.h"
#include "Platform/diskarb/DiskArb.h"
#include "Platform/probes/BackupStatus.h"
#include "Platform/probes/OpenFiles.h"
#include "Platform/smart/SMARTClients.h"
#include "Platform/usbaccess/USBDeviceAccess.h"
#include "Platform/usbhost/USBHost.h"
#include "Support/Clock.h"
#include "Support/Result.h"

#include <memory>
#include <string>

namespace Platform {

// The stand-ins a drive health check runs on, made together for one machine.
//
// On this computer each is Linux's own facility, and they agree because they
// all read the same system. A simulated machine's stand-ins would each answer
// from their own section and so disagree (a drive unmounted by the arbiter
// would still show mounted in the device tree), so here they are joined into
// one computer: the device tree follows the arbiter (ArbitratedDeviceTree),
// and a USB capture that detaches an enclosure's storage driver makes the
// arbiter's disk below it leave, and giving the device back makes the disk
// return and mount as its `afterRelease` says.
struct StandIns {
    std::shared_ptr<const DeviceTree> tree;
    std::shared_ptr<DiskArb> arbiter;
    std::shared_ptr<USBHost> usbHost;
    std::shared_ptr<const SMARTClients> smart;
    std::shared_ptr<const BackupStatus> backups;
    std::shared_ptr<const OpenFiles> openFiles;
    // This computer: who may take a USB device over is decided by its usbfs
    // node's permissions, not by being root. None on a simulated machine (a
    // Mac), where the capture's own root test holds.
    std::shared_ptr<const USBDeviceAccess> usbAccess;

    // `clock` and `scheduler` time the simulated machine and must outlive what
    // is made. Fails only for a simulated machine with a malformed section.
    static Support::Result<StandIns, std::string> forMachine(const Machine& machine, Support::Clock& clock,
                                                             Support::Scheduler& scheduler);
};

} // namespace Platform
