#pragma once

#include "Platform/smart/IOReturn.h"

#include <string>

namespace Platform {

// Codes the USB stand-in reports beyond the general ones of `IOReturnCode`.
namespace USBReturnCode {
inline constexpr IOReturn pipeStalled = static_cast<IOReturn>(0xE000404F); // the endpoint answered with a STALL
} // namespace USBReturnCode

// Why one USB operation failed: its 32-bit code and a plain English
// description. Both backends report the same codes for the same failures.
struct USBError {
    IOReturn code = IOReturnCode::error;
    std::string description;

    // The error with the usual description of its code.
    static USBError of(IOReturn code);
    // The error with a description of its own.
    static USBError of(IOReturn code, std::string description) { return USBError{code, std::move(description)}; }

    // "0xE000404F pipe stalled": the code as 8 upper-case hex digits, a space and the description.
    std::string text() const;

    bool operator==(const USBError&) const = default;
};

// The usual description of a code: "pipe stalled", "timed out", "no such device", …
std::string usbErrorDescription(IOReturn code);

} // namespace Platform
