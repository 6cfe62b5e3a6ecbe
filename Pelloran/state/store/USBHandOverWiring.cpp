#include "Pelloran/state/store/USBHandOverWiring.h"

#include "DriveKit/check/Checker.h"
#include "DriveKit/discovery/Discovery.h"
#include "DriveKit/scan/ReadLimit.h"
#include "Pelloran/rules/handover/USBHealth.h"

namespace Pelloran {

void wireUSBHandOver(DriveStore::Environment& environment, const Platform::StandIns& standIns,
                     std::shared_ptr<AccessoryAccess> access, std::shared_ptr<const Platform::BlockDevices> blockDevices,
                     Support::Clock& clock, std::stop_token ending)
{
    auto checkerServices = DriveKit::Checker::Services::of(standIns, clock);
    checkerServices.ending = std::move(ending);
    // The hand-over itself is the permission: on this computer the usbfs
    // node's, on a simulated Mac the accessory service's.
    checkerServices.isRoot = DriveKit::Checker::Services::handOverIsThePermission;
    environment.findDrive = [tree = standIns.tree](const std::string& bsdName) {
        return DriveKit::Discovery::drive(tree->snapshot(), bsdName);
    };
    environment.checkOverUSB = [checkerServices, access](const DriveKit::Drive& drive, const std::string& displayName,
                                                         bool approved, bool available, std::function<void(USBStep)> onStep,
                                                         std::stop_token stop,
                                                         std::function<void(const DriveKit::HealthReport&)> onRead) {
        USBHealth::Services services{checkerServices, access, available, {}};
        return USBHealth::check(drive, displayName, approved, services, onStep, std::move(stop), onRead);
    };
    // Surface scans run in the same hand-over; each asks, while the drive
    // is still the system's, for the largest read the system makes to it.
    environment.scanOverUSB = [checkerServices, access, blockDevices](
                                  const DriveKit::Drive& drive, const std::string& displayName, bool approved,
                                  bool available, DriveKit::SurfaceScan::Mode mode, std::function<void(USBStep)> onStep,
                                  std::function<void(const DriveKit::SurfaceScan::Result&)> progress,
                                  std::stop_token stop) {
        USBHealth::Services services{checkerServices, access, available, {}};
        const auto maxBytes = blockDevices ? DriveKit::ReadLimit::maxBytes(*blockDevices, drive.bsdName) : std::nullopt;
        return USBHealth::scan(drive, displayName, approved, mode, maxBytes, services, onStep, std::move(stop), progress);
    };
    // Mount again: the same hand-over, asking no one, given straight back.
    environment.mountAgainOverUSB = [checkerServices, access](const DriveKit::Drive& drive, const std::string& displayName,
                                                              bool available) {
        USBHealth::Services services{checkerServices, access, available, {}};
        return USBHealth::mountAgain(drive, displayName, services);
    };
}

} // namespace Pelloran
