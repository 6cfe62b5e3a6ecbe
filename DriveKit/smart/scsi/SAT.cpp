/*
 * Builds the command blocks that carry ATA commands over SCSI. pioDataIn owns both byte layouts,
 * and the named commands only supply register values, so a layout change belongs there alone.
 * Nothing is sent here.
 */
#include "DriveKit/smart/scsi/SAT.h"

namespace DriveKit::SAT {

namespace {
constexpr std::uint8_t pioDataInProtocol = 0x08; // protocol 4 in bits 4..1
// Bit 3 is the direction, bit 2 the block unit and bits 1..0 the length field: 8 + 4 + 2 = 0Eh.
constexpr std::uint8_t transferFromDevice = 0x0E; // T_DIR 1, BYTE_BLOCK 1, T_LENGTH 2
constexpr std::uint8_t ataSmart = 0xB0;
// ATA requires this LBA pair with SMART commands; a drive aborts them without it.
constexpr std::uint8_t smartLbaMid = 0x4F;
constexpr std::uint8_t smartLbaHigh = 0xC2;
} // namespace

std::vector<std::uint8_t> pioDataIn(Variant variant, std::uint8_t command, std::uint8_t features,
                                    std::uint8_t lbaLow, std::uint8_t lbaMid, std::uint8_t lbaHigh)
{
    switch (variant) {
    case Variant::sixteen:
        // Registers come in high, low pairs here; the high bytes stay 0 because the extend bit in
        // byte 1 is clear.
        return {0x85, pioDataInProtocol, transferFromDevice,
                0x00, features, // features (high, low)
                0x00, 0x01,     // sector count (high, low)
                0x00, lbaLow, 0x00, lbaMid, 0x00, lbaHigh,
                0x00,    // device
                command,
                0x00};   // control
    case Variant::twelve:
        return {0xA1, pioDataInProtocol, transferFromDevice, features,
                0x01, // sector count
                lbaLow, lbaMid, lbaHigh,
                0x00, // device
                command,
                0x00,  // reserved
                0x00}; // control
    }
    return {};
}

std::vector<std::uint8_t> identify(Variant variant)
{
    return pioDataIn(variant, 0xEC, 0x00, 0x00, 0x00, 0x00);
}

std::vector<std::uint8_t> smartReadData(Variant variant)
{
    // The twelve-byte form is A1 08 0E D0 01 00 4F C2 00 B0 00 00.
    return pioDataIn(variant, ataSmart, 0xD0, 0x00, smartLbaMid, smartLbaHigh);
}

std::vector<std::uint8_t> smartReadThresholds(Variant variant)
{
    return pioDataIn(variant, ataSmart, 0xD1, 0x00, smartLbaMid, smartLbaHigh);
}

} // namespace DriveKit::SAT
