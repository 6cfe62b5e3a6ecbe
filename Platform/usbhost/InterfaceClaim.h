#pragma once

#include "Platform/usbhost/LibusbCalls.h"
#include "Platform/usbhost/USBError.h"
#include "Platform/usbhost/USBHost.h"
#include "Support/Result.h"

#include <cstdint>

namespace Platform {

// One interface of an open device, taken for this process through libusb and
// given back, in the order that never leaves a user's drive without its
// kernel driver.
//
// Taking an interface a kernel driver holds (allowed when the device was
// opened to capture it, or the opening seizes it): first a slot on the exit
// and crash paths, so the interface goes back however the process ends; then
// the caller's last look (`detachCheck`), which may refuse; then the detach;
// then the claim. A failure undoes what came before it, latest first, and
// answers with its own error: nothing stays detached, no slot stays taken.
// An interface no kernel driver holds is only claimed.
//
// Giving back: the release, then the kernel driver attached again (when one
// was detached), then the slot freed, each tried whatever the one before
// answered. A driver that is back already (after a reset of the device, the
// kernel binds it again itself) counts as given back.
class InterfaceClaim {
public:
    static Support::Result<InterfaceClaim, USBError> take(LibusbCalls& calls, std::uint8_t interfaceNumber,
                                                          bool mayDetach, const USBHost::DetachCheck& detachCheck);

    // The first step that failed, with its error; nothing when every step went well.
    Support::Result<void, USBError> giveBack(LibusbCalls& calls) const;

    std::uint8_t interfaceNumber() const { return interfaceNumber_; }
    // A kernel driver had the interface, and gets it back with `giveBack`.
    bool tookFromKernelDriver() const { return exitSlot_ >= 0; }

private:
    InterfaceClaim(std::uint8_t interfaceNumber, int exitSlot) : interfaceNumber_(interfaceNumber), exitSlot_(exitSlot) {}

    std::uint8_t interfaceNumber_;
    int exitSlot_; // −1 when no kernel driver had the interface
};

} // namespace Platform
