/*
 * Decodes raw SCSI sense bytes into the response code, sense key, ASC and ASCQ, and the ATA
 * registers where they are present. The response code picks the fixed or the descriptor layout,
 * whose offsets differ. A buffer that ends early still gives a result: header fields past its end
 * read as 0, and the registers stay unset unless all their bytes are there.
 */
#include "Platform/smart/SenseData.h"

#include <algorithm>

namespace Platform {

namespace {

constexpr std::uint8_t ataStatusReturn = 0x09;
constexpr std::uint8_t ataPassThroughInformationAvailable = 0x1D;

std::uint8_t at(std::span<const std::uint8_t> bytes, std::size_t offset)
{
    return offset < bytes.size() ? bytes[offset] : 0;
}

} // namespace

std::optional<SenseData> SenseData::parse(std::span<const std::uint8_t> bytes)
{
    if (bytes.empty()) return std::nullopt;
    SenseData sense;
    // Bit 7 is not part of the code, so a first byte of F0h is handled as 70h.
    sense.responseCode = bytes[0] & 0x7F;
    switch (sense.responseCode) {
    case 0x70:
    case 0x71: {
        // Fixed format: the ATA registers sit in the information field (bytes 3-6)
        // and the command-specific information field (bytes 8-11).
        sense.senseKey = at(bytes, 2) & 0x0F;
        sense.additionalCode = at(bytes, 12);
        sense.additionalQualifier = at(bytes, 13);
        // Fourteen bytes reach as far as the ASCQ, so this size also covers the direct indexing of
        // bytes 3 to 11 below.
        if (bytes.size() >= 14 && sense.additionalCode == 0x00 &&
            sense.additionalQualifier == ataPassThroughInformationAvailable) {
            sense.registers = ATARegisters{.error = bytes[3],
                                           .count = bytes[6],
                                           .lbaLow = bytes[9],
                                           .lbaMid = bytes[10],
                                           .lbaHigh = bytes[11],
                                           .device = bytes[5],
                                           .status = bytes[4]};
        }
        return sense;
    }
    case 0x72:
    case 0x73: {
        sense.senseKey = at(bytes, 1) & 0x0F;
        sense.additionalCode = at(bytes, 2);
        sense.additionalQualifier = at(bytes, 3);
        // Descriptors follow byte 8, as many as the stated length and the bytes given allow.
        const std::size_t end = std::min<std::size_t>(bytes.size(), 8 + static_cast<std::size_t>(at(bytes, 7)));
        std::size_t offset = 8;
        while (offset + 2 <= end) {
            const std::uint8_t type = bytes[offset];
            // The length byte does not count itself or the type, so 0Ch means 14 bytes in all. The
            // sum is at least 2, which keeps the loop moving when a descriptor states 0.
            const std::size_t length = 2 + static_cast<std::size_t>(bytes[offset + 1]);
            if (offset + length > end) break; // a descriptor longer than the bytes given is not read
            if (type == ataStatusReturn && length >= 14) {
                const auto d = bytes.subspan(offset, 14);
                sense.registers = ATARegisters{.error = d[3],
                                               .count = d[5],
                                               .lbaLow = d[7],
                                               .lbaMid = d[9],
                                               .lbaHigh = d[11],
                                               .device = d[12],
                                               .status = d[13]};
                break;
            }
            offset += length;
        }
        return sense;
    }
    default: return std::nullopt;
    }
}

} // namespace Platform
