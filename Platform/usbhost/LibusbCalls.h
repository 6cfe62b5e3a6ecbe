#pragma once

#include <cstdint>

namespace Platform {

// The libusb calls that take an interface of an open device from its kernel
// driver and give it back, and the device's reset, each answering as libusb
// does (0, or a negative LIBUSB_ERROR_… code; `kernelDriverActive` 1 when a
// kernel driver holds the interface, 0 when none does). The seam at which
// the order of detach, claim and give-back is tested without a device; the
// host backend's own answers through one open device's handle.
class LibusbCalls {
public:
    virtual ~LibusbCalls() = default;

    virtual int kernelDriverActive(std::uint8_t interfaceNumber) = 0;
    virtual int detachKernelDriver(std::uint8_t interfaceNumber) = 0;
    virtual int claimInterface(std::uint8_t interfaceNumber) = 0;
    virtual int releaseInterface(std::uint8_t interfaceNumber) = 0;
    virtual int attachKernelDriver(std::uint8_t interfaceNumber) = 0;
    virtual int resetDevice() = 0;

    // Remembers the interface for the exit and crash paths
    // (KernelDriverReturn): a slot, or −1 when every slot is taken.
    virtual int rememberForExit(std::uint8_t interfaceNumber) = 0;
    virtual void forgetForExit(int slot) = 0;
};

} // namespace Platform
