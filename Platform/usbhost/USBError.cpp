/*
 * Turns USB result codes into errors that can be shown or logged. The one-argument `of` looks its
 * text up in the code table below, and `text` joins number and description into a line.
 */
#include "Platform/usbhost/USBError.h"

#include <fmt/format.h>

namespace Platform {

USBError USBError::of(IOReturn code)
{
    return USBError{code, usbErrorDescription(code)};
}

std::string USBError::text() const
{
    // Through the unsigned cast the code prints as its bit pattern, so `pipeStalled` starts with
    // 0xE000404F; a negative signed value would print with a minus sign.
    return fmt::format("0x{:08X} {}", static_cast<std::uint32_t>(code), description);
}

std::string usbErrorDescription(IOReturn code)
{
    switch (code) {
    case IOReturnCode::success: return "success";
    case USBReturnCode::pipeStalled: return "pipe stalled";
    case IOReturnCode::timeout: return "timed out";
    case IOReturnCode::noDevice: return "no such device";
    case IOReturnCode::notPrivileged: return "not privileged";
    case IOReturnCode::notPermitted: return "not permitted";
    case IOReturnCode::exclusiveAccess: return "exclusive access";
    case IOReturnCode::busy: return "device busy";
    case IOReturnCode::aborted: return "operation aborted";
    case IOReturnCode::unsupported: return "unsupported function";
    case IOReturnCode::badArgument: return "invalid argument";
    case IOReturnCode::noMemory: return "can't allocate memory";
    case IOReturnCode::ioError: return "I/O error";
    case IOReturnCode::notResponding: return "device not responding";
    case IOReturnCode::deviceError: return "device error";
    case IOReturnCode::notReady: return "not ready";
    // Codes without a case share this text; the number in `text()` still tells them apart.
    default: return "general error";
    }
}

} // namespace Platform
