/*
 * Builds the 32 bytes that carry a SCSI command out and takes apart the bytes a device answers
 * with, touching no device and keeping no state between calls.
 */
#include "DriveKit/usb/UASInformationUnits.h"

#include <algorithm>

namespace DriveKit::UAS {

std::optional<std::array<std::uint8_t, commandIUBytes>> commandIU(std::span<const std::uint8_t> commandBlock,
                                                                  std::uint16_t tag)
{
    if (commandBlock.size() > maxCommandBlockBytes) return std::nullopt;
    std::array<std::uint8_t, commandIUBytes> iu{};
    iu[0] = commandIUID;
    iu[2] = static_cast<std::uint8_t>(tag >> 8);
    iu[3] = static_cast<std::uint8_t>(tag);
    std::copy(commandBlock.begin(), commandBlock.end(), iu.begin() + 16);
    return iu;
}

std::optional<StatusIU> StatusIU::parse(std::span<const std::uint8_t> bytes)
{
    if (bytes.size() < minimumStatusBytes) return std::nullopt;
    const auto big16 = [&](std::size_t offset) -> std::uint16_t {
        // A Sense IU of just 8 bytes passes the size check above, so its length field at offset 14
        // reads as 0 here instead of past the end.
        if (offset + 2 > bytes.size()) return 0;
        return static_cast<std::uint16_t>((bytes[offset] << 8) | bytes[offset + 1]);
    };
    StatusIU iu;
    iu.iuID = bytes[0];
    iu.tag = big16(2);
    if (iu.iuID == senseIUID) {
        iu.statusQualifier = big16(4);
        iu.status = bytes[6];
        iu.senseLength = big16(14);
        if (bytes.size() > 16) {
            // The length is the device's own claim: with 18 claimed and 24 bytes received, min(18,
            // 8) copies 8.
            const auto count = std::min<std::size_t>(iu.senseLength, bytes.size() - 16);
            iu.sense.assign(bytes.begin() + 16, bytes.begin() + 16 + static_cast<std::ptrdiff_t>(count));
        }
    } else if (iu.iuID == responseIUID) {
        iu.additionalResponseInformation = {bytes[4], bytes[5], bytes[6]};
        iu.responseCode = bytes[7];
    }
    return iu;
}

} // namespace DriveKit::UAS
