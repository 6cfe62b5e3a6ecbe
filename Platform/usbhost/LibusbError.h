#pragma once

#include "Platform/usbhost/USBError.h"

#include <string_view>

namespace Platform {

// The USB stand-in's error for a libusb result (a negative LIBUSB_ERROR_…
// code): its code, and its description after what was being done ("detach
// the kernel driver: no such device"), or alone when `doing` is empty.
USBError libusbError(int result, std::string_view doing);

} // namespace Platform
