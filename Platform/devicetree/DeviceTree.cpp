/*
 * Picks the backend by whether the machine carries a simulated description. Only that branch can
 * fail, and it passes the parse error on; the host backend is created without reading anything
 * here.
 */
#include "Platform/devicetree/DeviceTree.h"

#include "Platform/Machine.h"
#include "Platform/devicetree/HostDeviceTree.h"
#include "Platform/devicetree/SimulatedDeviceTree.h"

namespace Platform {

Support::Result<std::unique_ptr<DeviceTree>, std::string> DeviceTree::forMachine(const Machine& machine)
{
    if (const auto* simulated = machine.simulatedMachine()) {
        auto tree = SimulatedDeviceTree::fromMachine(*simulated);
        if (!tree.ok()) return Support::failure(tree.error());
        return std::unique_ptr<DeviceTree>(std::make_unique<SimulatedDeviceTree>(std::move(tree).value()));
    }
    return std::unique_ptr<DeviceTree>(std::make_unique<HostDeviceTree>());
}

} // namespace Platform
