#include "Platform/usbhost/InterfaceClaim.h"

#include "Platform/usbhost/LibusbError.h"

#include <libusb-1.0/libusb.h>

#include <fmt/format.h>

namespace Platform {

Support::Result<InterfaceClaim, USBError> InterfaceClaim::take(LibusbCalls& calls, std::uint8_t interfaceNumber,
                                                                bool mayDetach, const USBHost::DetachCheck& detachCheck)
{
    const int active = calls.kernelDriverActive(interfaceNumber);
    // A platform that cannot tell has no kernel driver to take the interface from.
    if (active < 0 && active != LIBUSB_ERROR_NOT_SUPPORTED) {
        return Support::failure(libusbError(active, "look for a kernel driver"));
    }
    if (active != 1) {
        const int claimed = calls.claimInterface(interfaceNumber);
        if (claimed != LIBUSB_SUCCESS) return Support::failure(libusbError(claimed, {}));
        return InterfaceClaim(interfaceNumber, -1);
    }

    if (!mayDetach) {
        return Support::failure(
            USBError::of(IOReturnCode::exclusiveAccess, fmt::format("a kernel driver holds interface {}", interfaceNumber)));
    }
    // The way back first: without it, the interface is not taken at all.
    const int slot = calls.rememberForExit(interfaceNumber);
    if (slot < 0) {
        return Support::failure(USBError::of(IOReturnCode::noMemory, "too many interfaces taken from kernel drivers"));
    }
    if (detachCheck) {
        if (auto refusal = detachCheck(interfaceNumber)) {
            calls.forgetForExit(slot);
            return Support::failure(USBError::of(IOReturnCode::notPermitted, std::move(*refusal)));
        }
    }
    const int detached = calls.detachKernelDriver(interfaceNumber);
    if (detached != LIBUSB_SUCCESS) {
        calls.forgetForExit(slot);
        return Support::failure(libusbError(detached, "detach the kernel driver"));
    }
    const int claimed = calls.claimInterface(interfaceNumber);
    if (claimed != LIBUSB_SUCCESS) {
        (void)calls.attachKernelDriver(interfaceNumber);
        calls.forgetForExit(slot);
        return Support::failure(libusbError(claimed, {}));
    }
    return InterfaceClaim(interfaceNumber, slot);
}

Support::Result<void, USBError> InterfaceClaim::giveBack(LibusbCalls& calls) const
{
    std::optional<USBError> first;
    const int released = calls.releaseInterface(interfaceNumber_);
    // An interface a reset took from this process is no longer claimed: nothing to release.
    if (released != LIBUSB_SUCCESS && released != LIBUSB_ERROR_NOT_FOUND) {
        first = libusbError(released, "release the interface");
    }
    if (exitSlot_ >= 0) {
        const int attached = calls.attachKernelDriver(interfaceNumber_);
        // Busy: a driver holds the interface again already.
        if (attached != LIBUSB_SUCCESS && attached != LIBUSB_ERROR_BUSY && !first) {
            first = libusbError(attached, "attach the kernel driver");
        }
        // The exit path could only make the same call again.
        calls.forgetForExit(exitSlot_);
    }
    if (first) return Support::failure(std::move(*first));
    return {};
}

} // namespace Platform
