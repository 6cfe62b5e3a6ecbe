#pragma once

#include "DriveKit/model/SATALink.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace DriveKit {

// The reading of a 512-byte ATA IDENTIFY DEVICE answer: 256 little-endian words.
struct ATAIdentity {
    std::string model;                    // words 27-46, model number
    std::string serial;                   // words 10-19, serial number
    std::string firmware;                 // words 23-26, firmware revision
    std::optional<int> rotationRate;      // word 217: 1 = non-rotating, else rpm; absent when 0 or FFFFh
    std::uint64_t sectors = 0;            // words 100-103 (48-bit count), else words 60-61 (28-bit count)
    bool smartSupported = false;          // word 82 bit 0
    bool smartEnabled = false;            // word 85 bit 0
    std::int64_t logicalSectorSize = 512; // bytes per logical sector (words 106, 117-118)
    std::optional<SATALink> sataLink;     // words 76 and 77

    static constexpr std::size_t pageBytes = 512;

    // Nothing when the data holds fewer than 512 bytes, or its 256 words are
    // all 0000h or all FFFFh. Bytes past the first 512 are ignored.
    static std::optional<ATAIdentity> parse(std::span<const std::uint8_t> data);

    // Absent when the rotation rate is not reported; true for a non-rotating medium.
    std::optional<bool> isSSD() const;
    // sectors × logicalSectorSize, limited to the largest signed 64-bit value.
    std::int64_t capacityBytes() const;

    bool operator==(const ATAIdentity&) const = default;
};

} // namespace DriveKit
