/*
 * Picks the USB backend for a machine, simulated or real, and supplies plain heap memory as a
 * transfer buffer. Only the simulated backend is handed the machine's shared state and the clock.
 */
#include "Platform/usbhost/USBHost.h"

#include "Platform/usbhost/HostUSBHost.h"
#include "Platform/usbhost/SimulatedUSBHost.h"

namespace Platform {

namespace {

class OrdinaryUSBBuffer final : public USBBuffer {
public:
    explicit OrdinaryUSBBuffer(std::size_t size) : bytes_(size, 0) {}
    std::span<std::uint8_t> bytes() override { return bytes_; }

private:
    // Sized once and never resized, so spans from `bytes()` hold as long as the buffer lives.
    std::vector<std::uint8_t> bytes_;
};

} // namespace

std::shared_ptr<USBBuffer> ordinaryUSBBuffer(std::size_t size)
{
    return std::make_shared<OrdinaryUSBBuffer>(size);
}

std::shared_ptr<USBHost> USBHost::forMachine(const Machine& machine, Support::Clock& clock)
{
    if (machine.isSimulated()) return std::make_shared<SimulatedUSBHost>(machine.sharedSimulatedMachine(), clock);
    return std::make_shared<HostUSBHost>();
}

} // namespace Platform
