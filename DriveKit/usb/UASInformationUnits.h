#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

// The information units of USB Attached SCSI (T10 UAS) that a command sends
// and receives. Multi-byte fields are big-endian.
namespace DriveKit::UAS {

inline constexpr std::uint8_t commandIUID = 0x01;
inline constexpr std::uint8_t senseIUID = 0x03;
inline constexpr std::uint8_t responseIUID = 0x04;
inline constexpr std::size_t commandIUBytes = 32;
inline constexpr std::size_t maxCommandBlockBytes = 16;
// The fewest bytes of a status IU the transport reads.
inline constexpr std::size_t minimumStatusBytes = 8;
// The SCSI status the transport gives an IU that is not a Sense IU.
inline constexpr std::uint8_t notASenseStatus = 255;

// The 32-byte Command IU: IU id 01h (byte 0), the tag (2-3), priority and
// task attribute 0 (4: simple), additional CDB length 0 (6), LUN 0 (8-15) and
// the command block, zero-padded (16-31). Nothing for a block longer than 16
// bytes: it would need an additional CDB, and cutting it would send another command.
std::optional<std::array<std::uint8_t, commandIUBytes>> commandIU(std::span<const std::uint8_t> commandBlock,
                                                                  std::uint16_t tag);

// A status IU read back on the status pipe: a Sense IU, a Response IU, or
// another IU. Fields an IU of its kind does not have, or that the bytes do
// not reach, are 0.
struct StatusIU {
    std::uint8_t iuID = 0;            // byte 0: 03h Sense IU, 04h Response IU
    std::uint16_t tag = 0;            // bytes 2-3
    // Sense IU
    std::uint16_t statusQualifier = 0; // bytes 4-5
    std::uint8_t status = 0;           // byte 6: the SCSI status (0 GOOD, 2 CHECK CONDITION)
    std::uint16_t senseLength = 0;     // bytes 14-15
    std::vector<std::uint8_t> sense;   // from byte 16: senseLength bytes, as far as they came
    // Response IU
    std::array<std::uint8_t, 3> additionalResponseInformation{}; // bytes 4-6
    std::uint8_t responseCode = 0;                               // byte 7

    // Nothing when fewer than 8 bytes came.
    static std::optional<StatusIU> parse(std::span<const std::uint8_t> bytes);

    bool isSense() const { return iuID == senseIUID; }
    // What the transport acts on: a Sense IU's status, 255 for any other IU.
    std::uint8_t scsiStatus() const { return isSense() ? status : notASenseStatus; }
};

} // namespace DriveKit::UAS
