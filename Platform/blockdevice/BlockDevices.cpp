/*
 * Picks the implementation behind BlockDevices: simulated disks share the machine's description
 * and take the clock, while the host's are made without either.
 */
#include "Platform/blockdevice/BlockDevices.h"

#include "Platform/blockdevice/HostBlockDevices.h"
#include "Platform/blockdevice/SimulatedBlockDevices.h"

namespace Platform {

std::shared_ptr<const BlockDevices> BlockDevices::forMachine(const Machine& machine, Support::Clock& clock)
{
    if (machine.isSimulated()) {
        return std::make_shared<SimulatedBlockDevices>(machine.sharedSimulatedMachine(), clock);
    }
    return std::make_shared<HostBlockDevices>();
}

} // namespace Platform
