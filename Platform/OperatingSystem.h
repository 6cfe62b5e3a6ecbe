#pragma once

#include "Support/Result.h"

#include <string>

namespace Platform {

class Machine;

// What the application's rules ask of the operating system a machine runs.
struct OperatingSystem {
    // The first macOS on which a USB drive can be handed over to an app.
    static constexpr int firstMacOSWithUSBHandOver = 27;

    // USB drives can be handed over to the application for a health read: on
    // a Mac from macOS 27 on; on this Linux computer always (the kernel's
    // driver lets go of a USB device through libusb on any release).
    bool usbHandOver = true;

    // This computer's, or the simulated machine's: its "operatingSystem"
    // section, {"macOSVersion": "26.4"}, a Mac of the version given; a
    // machine without it runs a macOS that has the hand-over. Fails for a
    // version that is not one.
    static Support::Result<OperatingSystem, std::string> of(const Machine& machine);
};

} // namespace Platform
