#pragma once

#include <array>
#include <cstdint>
#include <vector>

// SCSI / ATA Translation: ATA commands wrapped in ATA PASS-THROUGH command
// blocks. Every block asks for one 512-byte block of PIO Data-In: protocol 4
// (byte 1 = 08h) and T_DIR from the device, BYTE_BLOCK 1, T_LENGTH in the
// sector count (byte 2 = 0Eh), sector count 1, device 0, control 0.
namespace DriveKit::SAT {

enum class Variant {
    sixteen, // ATA PASS-THROUGH (16), operation code 85h
    twelve,  // ATA PASS-THROUGH (12), operation code A1h
};

// Any one-block PIO Data-In command.
std::vector<std::uint8_t> pioDataIn(Variant variant, std::uint8_t command, std::uint8_t features,
                                    std::uint8_t lbaLow, std::uint8_t lbaMid, std::uint8_t lbaHigh);
// IDENTIFY DEVICE (ECh).
std::vector<std::uint8_t> identify(Variant variant);
// SMART READ DATA (B0h, feature D0h, LBA mid 4Fh, LBA high C2h).
std::vector<std::uint8_t> smartReadData(Variant variant);
// SMART READ ATTRIBUTE THRESHOLDS (B0h, feature D1h, 4Fh, C2h).
std::vector<std::uint8_t> smartReadThresholds(Variant variant);

// The 6-byte SCSI INQUIRY block: allocation length 36, no vital product data page.
inline constexpr std::array<std::uint8_t, 6> inquiry{0x12, 0x00, 0x00, 0x00, 0x24, 0x00};

} // namespace DriveKit::SAT
