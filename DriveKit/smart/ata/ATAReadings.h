#pragma once

#include "DriveKit/health/Verdict.h"
#include "DriveKit/smart/ata/ATAAttribute.h"
#include "DriveKit/smart/ata/ATAFamily.h"

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace DriveKit {

// An ATA drive's attribute list read through its vendor family into the values
// the health judgement needs. Every optional field is absent when the drive
// does not report it. No figure is ever negative or wrapped.
struct ATAReadings {
    ATAFamily family;                               // the detected family
    std::optional<bool> isSSD;                      // the caller's solid-state flag
    std::optional<int> life;                        // life remaining, percent 0-100
    std::vector<std::uint8_t> lifeAttributes;       // the attributes `life` came from
    std::optional<int> spare;                       // spare left, percent 0-100
    std::optional<int> spareThreshold;              // the spare attribute's threshold, only within 1-253
    std::optional<std::uint8_t> spareAttribute;     // the attribute `spare` came from
    std::optional<std::uint64_t> reallocated;       // id 5, low 16 bits
    std::optional<std::uint64_t> pending;           // id 197, low 32 bits
    std::optional<std::uint64_t> offlineUncorrectable;  // id 198, low 32 bits
    std::optional<std::uint64_t> reportedUncorrectable; // id 187, low 32 bits
    std::optional<std::uint64_t> commandTimeouts;   // id 188, low 16 bits
    std::optional<std::uint64_t> spinRetries;       // id 10, low 32 bits; never for a known SSD
    std::optional<std::uint64_t> crcErrors;         // id 199, low 32 bits
    std::optional<int> temperatureC;                // lowest raw byte of id 194, else of 190; degrees Celsius
    std::optional<std::uint8_t> temperatureAttribute; // 194 or 190
    std::optional<std::uint64_t> powerOnHours;      // id 9, low 24 bits
    std::optional<std::uint64_t> writtenBytes;      // bytes written by the host, saturating at 2^64 − 1
    bool anyFailingNow = false;                     // some attribute (ignored ones too) is at or below its threshold

    ATAReadings(const std::vector<ATAAttribute>& attributes, std::string_view model,
                std::optional<std::string_view> firmware, std::optional<bool> isSSD, std::int64_t capacityBytes);

    // Reported plus offline uncorrectable (an absent one counts 0); absent when both are.
    std::optional<std::uint64_t> dataErrors() const;
    Verdict spareVerdict() const;
    Verdict pendingVerdict() const;

    bool operator==(const ATAReadings&) const = default;
};

} // namespace DriveKit
