#pragma once

#include "DriveKit/health/IndicatorStatus.h"
#include "DriveKit/smart/SelfTest.h"
#include "DriveKit/smart/ata/ATAAttribute.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace DriveKit {

struct HealthReport;
struct NVMeHealth;

// One rated row of a drive's health data before it is worded: which row, how
// the health rules and the drive's own attribute thresholds rate it, and the
// figures its value is written from. The health document and the
// application's Health data page word the same ratings, each in its own way,
// so the two never disagree about a row.
struct RatedIndicator {
    // Which row, and the fields its value is written from.
    enum class Row {
        lifeLeft,              // NVMe and ATA: `percent` left
        availableSpare,        // NVMe: `percent` spare and `spareThreshold`
        mediaErrors,           // NVMe: `count`
        criticalWarnings,      // NVMe: `criticalWarning`
        temperature,           // NVMe and ATA: `temperatureC`, absent when an NVMe drive reports none
        unsafeShutdowns,       // NVMe: `count`
        errorLogEntries,       // NVMe: `count`
        reallocatedSectors,    // ATA: `count`
        reallocationEvents,    // ATA: `count`, the low 16 bits of attribute 196's raw value
        pendingSectors,        // ATA: `count`
        offlineUncorrectable,  // ATA: `count`
        reportedUncorrectable, // ATA: `count`
        programFails,          // ATA: `count`, the low 32 bits of attribute 181's raw value
        eraseFails,            // ATA: `count`, the low 32 bits of attribute 182's raw value
        commandTimeouts,       // ATA: `count`, never 0
        spinRetries,           // ATA: `count`
        lastSelfTest,          // ATA: `selfTest`
        crcErrors,             // ATA: `count`
        reservedSpace,         // ATA: `percent` spare
        dataWritten,           // ATA: `count` of bytes
        failingAttribute,      // ATA: `attribute`, and `count` the low 32 bits of its raw value
    };

    Row row = Row::lifeLeft;
    IndicatorStatus status = IndicatorStatus::info;
    std::optional<std::int64_t> percent;        // percent, drawn as a bar: life left and spare rows only
    std::optional<std::int64_t> spareThreshold; // the NVMe spare threshold, percent
    std::uint64_t count = 0;                    // the row's count or byte count
    std::uint8_t criticalWarning = 0;           // the NVMe critical-warning byte as read
    std::optional<std::int64_t> temperatureC;   // degrees Celsius
    std::optional<SelfTest::Entry> selfTest;    // the self-test the row tells of
    std::optional<ATAAttribute> attribute;      // an attribute past its threshold that no other row covers

    // The seven rows of an NVMe health log, always all seven, in their order.
    static std::vector<RatedIndicator> nvme(const NVMeHealth& health);
    // The rows of an ATA reading in their order, each only when the reading
    // gives it, then one for every attribute at or below its threshold that no
    // row covers; none at all when the report has no ATA readings.
    static std::vector<RatedIndicator> ata(const HealthReport& report);

    bool operator==(const RatedIndicator&) const = default;
};

} // namespace DriveKit
