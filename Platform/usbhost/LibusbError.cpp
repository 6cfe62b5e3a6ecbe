#include "Platform/usbhost/LibusbError.h"

#include <libusb-1.0/libusb.h>

#include <fmt/format.h>

namespace Platform {

namespace {

IOReturn codeOfLibusbError(int error)
{
    switch (error) {
    case LIBUSB_SUCCESS: return IOReturnCode::success;
    case LIBUSB_ERROR_IO: return IOReturnCode::ioError;
    case LIBUSB_ERROR_INVALID_PARAM: return IOReturnCode::badArgument;
    case LIBUSB_ERROR_ACCESS: return IOReturnCode::notPermitted;
    case LIBUSB_ERROR_NO_DEVICE: return IOReturnCode::noDevice;
    // Shares its code with a vanished device, so a caller that must tell them apart has to test
    // the raw libusb result, as InterfaceClaim::giveBack does.
    case LIBUSB_ERROR_NOT_FOUND: return IOReturnCode::noDevice;
    case LIBUSB_ERROR_BUSY: return IOReturnCode::exclusiveAccess;
    case LIBUSB_ERROR_TIMEOUT: return IOReturnCode::timeout;
    case LIBUSB_ERROR_OVERFLOW: return IOReturnCode::ioError;
    case LIBUSB_ERROR_PIPE: return USBReturnCode::pipeStalled;
    case LIBUSB_ERROR_INTERRUPTED: return IOReturnCode::aborted;
    case LIBUSB_ERROR_NO_MEM: return IOReturnCode::noMemory;
    case LIBUSB_ERROR_NOT_SUPPORTED: return IOReturnCode::unsupported;
    default: return IOReturnCode::error;
    }
}

} // namespace

USBError libusbError(int result, std::string_view doing)
{
    const auto code = codeOfLibusbError(result);
    // Overflow shares ioError with plain I/O failures, so only its own text keeps the two
    // distinguishable.
    std::string description = result == LIBUSB_ERROR_OVERFLOW ? "the device sent more than was asked for"
                                                               : usbErrorDescription(code);
    if (!doing.empty()) description = fmt::format("{}: {}", doing, description);
    return USBError::of(code, std::move(description));
}

} // namespace Platform
