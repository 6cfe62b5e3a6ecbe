#include "Platform/usbaccess/USBDeviceAccess.h"

namespace Platform {

namespace {

// A simulated machine's devices are the application's to take.
class SimulatedUSBDeviceAccess final : public USBDeviceAccess {
public:
    bool mayOpen(std::int64_t) const override { return true; }
};

} // namespace

std::shared_ptr<const USBDeviceAccess> USBDeviceAccess::forMachine(const Machine& machine)
{
    if (machine.isSimulated()) return std::make_shared<SimulatedUSBDeviceAccess>();
    return std::make_shared<HostUSBDeviceAccess>();
}

} // namespace Platform
