#pragma once

#include "DriveKit/health/Detail.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace DriveKit {

// An NVMe drive's health: the SMART / Health Information log page (02h,
// 512 bytes) and the Identify Controller data (4096 bytes). All numbers are
// little-endian. Of the log's 16-byte counters only the low 8 bytes are read.
struct NVMeHealth {
    std::uint8_t criticalWarning = 0;    // log byte 0, the critical-warning bits unchanged
    std::optional<int> temperatureC;     // log bytes 1-2 (kelvin) − 273; absent when 0
    std::uint8_t availableSpare = 0;     // log byte 3, spare left, percent
    std::uint8_t spareThreshold = 0;     // log byte 4, the drive's spare threshold, percent
    std::uint8_t percentageUsed = 0;     // log byte 5, endurance used, percent (255 = 255 or more)
    std::uint64_t dataUnitsRead = 0;     // log bytes 32-39, units of 512,000 bytes
    std::uint64_t dataUnitsWritten = 0;  // log bytes 48-55, units of 512,000 bytes
    std::uint64_t powerCycles = 0;       // log bytes 112-119
    std::uint64_t powerOnHours = 0;      // log bytes 128-135
    std::uint64_t unsafeShutdowns = 0;   // log bytes 144-151
    std::uint64_t mediaErrors = 0;       // log bytes 160-167, media and data integrity errors
    std::uint64_t errorLogEntries = 0;   // log bytes 176-183
    std::uint32_t warningTempMinutes = 0;  // log bytes 192-195, minutes above the warning temperature
    std::uint32_t criticalTempMinutes = 0; // log bytes 196-199, minutes above the critical temperature
    std::string model;                   // Identify bytes 24-63, trimmed
    std::string serial;                  // Identify bytes 4-23, trimmed
    std::string firmware;                // Identify bytes 64-71, trimmed

    static constexpr std::size_t logBytes = 512;
    static constexpr std::size_t identifyBytes = 4096;
    static constexpr std::uint64_t dataUnitBytes = 512'000;

    // Nothing when the log holds fewer than 512 bytes (bytes past 512 are
    // ignored). Texts whose range the identify data does not hold are empty.
    static std::optional<NVMeHealth> parse(std::span<const std::uint8_t> log,
                                           std::optional<std::span<const std::uint8_t>> identify);

    // The twelve rows of the health-data table, in their fixed order, with
    // values formatted in the current locale.
    std::vector<Detail> details() const;

    bool operator==(const NVMeHealth&) const = default;
};

} // namespace DriveKit
