#include "Platform/blockdevice/BlockDevices.h"

#include "Platform/blockdevice/HostBlockDevices.h"
#include "Platform/blockdevice/SimulatedBlockDevices.h"

#include <algorithm>

namespace Platform {

bool isPlainDiskName(std::string_view name)
{
    return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    });
}

std::shared_ptr<const BlockDevices> BlockDevices::forMachine(const Machine& machine, Support::Clock& clock)
{
    if (machine.isSimulated()) {
        return std::make_shared<SimulatedBlockDevices>(machine.sharedSimulatedMachine(), clock);
    }
    return std::make_shared<HostBlockDevices>();
}

} // namespace Platform
