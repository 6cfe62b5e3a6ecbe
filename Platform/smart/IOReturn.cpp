/*
 * Maps errno values onto the IOReturn codes shared by the SMART clients, and tests or prints such
 * a code.
 */
#include "Platform/smart/IOReturn.h"

#include <cerrno>
#include <cstdio>

namespace Platform {

IOReturn ioReturnFromErrno(int errorNumber)
{
    switch (errorNumber) {
    case 0: return IOReturnCode::success;
    case EACCES:
    case EPERM: return IOReturnCode::notPrivileged;
    case ENOENT:
    case ENXIO:
    case ENODEV: return IOReturnCode::noDevice;
    case ENOTTY:
    case EOPNOTSUPP:
    case EINVAL: return IOReturnCode::unsupported;
    case ENOMEM: return IOReturnCode::noMemory;
    case EBUSY: return IOReturnCode::busy;
    case EAGAIN: return IOReturnCode::notReady;
    case ETIMEDOUT: return IOReturnCode::timeout;
    case EIO: return IOReturnCode::ioError;
    case EROFS: return IOReturnCode::notPermitted;
    // Any errno not listed above, EINTR for one, becomes the general error.
    default: return IOReturnCode::error;
    }
}

bool ioReturnNeedsPermission(IOReturn code)
{
    return code == IOReturnCode::notPrivileged;
}

std::string ioReturnText(IOReturn code)
{
    // Room for "0x", eight digits and the terminating null: 2 + 8 + 1 = 11.
    char text[11];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(static_cast<std::uint32_t>(code)));
    return text;
}

} // namespace Platform
