/*
 * Packs a SCSI-style command block into the wrapper sent to a USB storage device and unpacks the
 * status that comes back, leaving the choice and the matching of tags to the caller.
 */
#include "DriveKit/usb/BOT.h"

#include <algorithm>

namespace DriveKit::BOT {

namespace {

void putLittleEndian32(std::span<std::uint8_t> into, std::uint32_t value)
{
    for (std::size_t i = 0; i < 4; ++i) into[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

std::uint32_t littleEndian32At(std::span<const std::uint8_t> bytes, std::size_t offset)
{
    std::uint32_t value = 0;
    // Each byte is widened before the shift; as a plain int, a high byte shifted by 24 could run
    // into the sign bit.
    for (std::size_t i = 0; i < 4; ++i) value |= static_cast<std::uint32_t>(bytes[offset + i]) << (8 * i);
    return value;
}

} // namespace

std::optional<std::array<std::uint8_t, cbwBytes>> commandBlockWrapper(std::uint32_t tag, std::uint32_t dataLength,
                                                                      bool dataIn, std::uint8_t lun,
                                                                      std::span<const std::uint8_t> commandBlock)
{
    if (commandBlock.empty() || commandBlock.size() > maxCommandBlockBytes) return std::nullopt;
    // Starts as all zeros, which supplies the padding after a short block: a 6-byte command fills
    // bytes 15 to 20 and leaves 21 to 30 zero.
    std::array<std::uint8_t, cbwBytes> wrapper{};
    putLittleEndian32(std::span(wrapper).subspan(0, 4), cbwSignature);
    putLittleEndian32(std::span(wrapper).subspan(4, 4), tag);
    putLittleEndian32(std::span(wrapper).subspan(8, 4), dataLength);
    wrapper[12] = dataIn ? 0x80 : 0x00;
    wrapper[13] = lun & 0x0F;
    wrapper[14] = static_cast<std::uint8_t>(commandBlock.size());
    std::copy(commandBlock.begin(), commandBlock.end(), wrapper.begin() + 15);
    return wrapper;
}

std::optional<Status> parseStatus(std::span<const std::uint8_t> data)
{
    // The length is tested first, so the reads up to byte 12 stay within the data.
    if (data.size() < cswBytes || littleEndian32At(data, 0) != cswSignature) return std::nullopt;
    return Status{littleEndian32At(data, 4), littleEndian32At(data, 8), data[12]};
}

} // namespace DriveKit::BOT
