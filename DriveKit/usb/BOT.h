#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

// The two wire formats of the USB Mass Storage Bulk-Only Transport. All
// multi-byte fields are little-endian.
namespace DriveKit::BOT {

inline constexpr std::uint32_t cbwSignature = 0x43425355; // "USBC"
inline constexpr std::uint32_t cswSignature = 0x53425355; // "USBS"
inline constexpr std::size_t cbwBytes = 31;
inline constexpr std::size_t cswBytes = 13;
inline constexpr std::size_t maxCommandBlockBytes = 16;

// A Command Status Wrapper, 13 bytes.
struct Status {
    std::uint32_t tag = 0;     // dCSWTag, bytes 4-7: the tag of the command it answers
    std::uint32_t residue = 0; // dCSWDataResidue, bytes 8-11: bytes of the data phase not transferred
    std::uint8_t status = 0;   // bCSWStatus, byte 12: 0 passed, 1 failed, 2 phase error

    bool operator==(const Status&) const = default;
};

// The 31-byte Command Block Wrapper: signature (bytes 0-3), tag (4-7), data
// transfer length (8-11), flags 0x80 for a device-to-host data phase (12),
// the LUN's low four bits (13), the command block length (14) and the command
// block, zero-padded (15-30). Nothing when the block is not 1 to 16 bytes:
// Bulk-Only cannot carry it, and cutting it would send another command.
std::optional<std::array<std::uint8_t, cbwBytes>> commandBlockWrapper(std::uint32_t tag, std::uint32_t dataLength,
                                                                      bool dataIn, std::uint8_t lun,
                                                                      std::span<const std::uint8_t> commandBlock);

// The CSW at the start of the data: nothing when fewer than 13 bytes came or
// the signature is not "USBS". The tag is not compared here.
std::optional<Status> parseStatus(std::span<const std::uint8_t> data);

} // namespace DriveKit::BOT
