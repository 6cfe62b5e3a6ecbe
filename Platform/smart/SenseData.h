#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace Platform {

// The ATA registers a SCSI / ATA translation returns with an ATA PASS-THROUGH
// command (the low bytes of each; the 48-bit upper halves are not used here).
struct ATARegisters {
    std::uint8_t error = 0;
    std::uint8_t count = 0;
    std::uint8_t lbaLow = 0;
    std::uint8_t lbaMid = 0;
    std::uint8_t lbaHigh = 0;
    std::uint8_t device = 0;
    std::uint8_t status = 0;

    bool operator==(const ATARegisters&) const = default;
};

// The parts of SCSI sense data the drive commands use.
struct SenseData {
    std::uint8_t responseCode = 0;    // 70h/71h fixed format, 72h/73h descriptor format
    std::uint8_t senseKey = 0;        // 0-Fh
    std::uint8_t additionalCode = 0;  // ASC
    std::uint8_t additionalQualifier = 0; // ASCQ
    std::optional<ATARegisters> registers; // the ATA Status Return descriptor (09h), or the
                                           // fixed format's fields when ASC/ASCQ is 00h/1Dh

    // Nothing for an empty buffer or an unknown response code. Lengths the
    // device states are never trusted beyond the bytes given.
    static std::optional<SenseData> parse(std::span<const std::uint8_t> bytes);

    bool operator==(const SenseData&) const = default;
};

} // namespace Platform
