#include "Platform/StandIns.h"

#include "Platform/devicetree/ArbitratedDeviceTree.h"
#include "Platform/devicetree/RegistryNames.h"
#include "Platform/diskarb/SimulatedDiskArb.h"
#include "Platform/usbhost/SimulatedUSBHost.h"

#include <map>
#include <vector>

namespace Platform {

Support::Result<StandIns, std::string> StandIns::forMachine(const Machine& machine, Support::Clock& clock,
                                                            Support::Scheduler& scheduler)
{
    StandIns standIns;
    auto backups = BackupStatus::forMachine(machine, clock);
    if (!backups.ok()) return Support::failure(backups.error());
    standIns.backups = backups.value();
    auto openFiles = OpenFiles::forMachine(machine, clock);
    if (!openFiles.ok()) return Support::failure(openFiles.error());
    standIns.openFiles = openFiles.value();
    standIns.smart = SMARTClients::forMachine(machine);

    auto written = DeviceTree::forMachine(machine);
    if (!written.ok()) return Support::failure(written.error());
    if (!machine.isSimulated()) {
        standIns.tree = std::shared_ptr<const DeviceTree>(std::move(written).value());
        auto arbiter = DiskArb::forMachine(machine, clock, scheduler);
        if (!arbiter.ok()) return Support::failure(arbiter.error());
        standIns.arbiter = arbiter.value();
        standIns.usbHost = USBHost::forMachine(machine, clock);
        standIns.usbAccess = USBDeviceAccess::forMachine(machine);
        return standIns;
    }

    // Made as the concrete type, which the listener below holds and calls.
    auto arbiter = SimulatedDiskArb::fromMachine(*machine.simulatedMachine(), clock, scheduler);
    if (!arbiter.ok()) return Support::failure(arbiter.error());
    const std::shared_ptr<const DeviceTree> tree(std::move(written).value());
    // The whole disks below each USB device, by the device's location.
    std::map<std::int64_t, std::vector<std::string>> disks;
    // Taken once, from the plain tree rather than the arbitrated one, so the disks below a USB
    // device stay known by name after the arbiter has let them go.
    const auto snapshot = tree->snapshot();
    for (const auto* device : snapshot.matching(RegistryClass::usbHostDevice)) {
        // A device without a whole-number location has no key the listener could look it up by.
        const auto* location = device->property(RegistryKey::locationID);
        if (!location || !location->is_number_integer()) continue;
        disks[location->get<std::int64_t>()] = snapshot.wholeDisksAtUSBLocation(location->get<std::int64_t>());
    }
    auto usbHost = std::make_shared<SimulatedUSBHost>(machine.sharedSimulatedMachine(), clock);
    // The weak pointer keeps the USB host from prolonging the arbiter's life. `disks` is copied
    // because the local map ends with this function, while `scheduler` is only referred to.
    usbHost->setDriverListener([weak = std::weak_ptr<SimulatedDiskArb>(arbiter.value()), disks,
                                &scheduler](std::int64_t location, bool attached) {
        const auto found = disks.find(location);
        if (found == disks.end()) return;
        // Passed on through the scheduler: the enclosure is in the middle of the capture's request.
        scheduler.schedule(Support::Duration::zero(), [weak, names = found->second, attached] {
            // The task may run after the arbiter is gone, and then does nothing.
            const auto live = weak.lock();
            if (!live) return;
            for (const auto& name : names) {
                if (attached) live->usbDeviceGivenBack(name);
                else live->usbDeviceTaken(name);
            }
        });
    });
    // The tree must get the same arbiter the listener reports to, or a captured disk would not
    // leave it.
    standIns.tree = std::make_shared<ArbitratedDeviceTree>(tree, arbiter.value());
    standIns.arbiter = arbiter.value();
    standIns.usbHost = std::move(usbHost);
    return standIns;
}

} // namespace Platform
