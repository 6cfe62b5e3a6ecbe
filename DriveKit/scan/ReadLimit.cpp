/*
 * Asks for a disk's read limit only once its name has passed the form check, and turns an unusable
 * figure into none, so a caller never gets zero or a negative number.
 */
#include "DriveKit/scan/ReadLimit.h"

#include "DriveKit/discovery/DriveNameCheck.h"

namespace DriveKit::ReadLimit {

std::optional<std::int64_t> maxBytes(const Platform::BlockDevices& devices, std::string_view bsdName)
{
    if (!DriveNameCheck::isWellFormed(bsdName)) return std::nullopt;
    const auto limit = devices.maxReadBytes(bsdName);
    if (!limit || *limit < 1) return std::nullopt;
    return limit;
}

} // namespace DriveKit::ReadLimit
