#pragma once

#include "DriveKit/health/Detail.h"
#include "DriveKit/health/Finding.h"
#include "DriveKit/health/LifeForecast.h"
#include "DriveKit/health/Verdict.h"
#include "DriveKit/model/Drive.h"
#include "DriveKit/model/SATALink.h"
#include "DriveKit/smart/SelfTest.h"
#include "DriveKit/smart/ata/ATAAttribute.h"
#include "DriveKit/smart/ata/ATAReadings.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace DriveKit {

// The judged health of one drive at one reading. A value: copied, never
// shared, never stored as it is. The first twelve fields are what every
// judgement gives; the rest have defaults and are filled where known.
struct HealthReport {
    // Every judgement gives the first twelve fields; the others start at their defaults.
    HealthReport(Drive drive, std::string source, std::string model, std::optional<std::string> serial,
                 std::optional<std::string> firmware, std::optional<bool> isSSD, std::optional<int> lifeRemainingPercent,
                 std::optional<int> temperatureC, std::optional<std::uint64_t> powerOnHours,
                 std::optional<std::uint64_t> dataWrittenBytes, std::vector<Finding> findings,
                 std::vector<ATAAttribute> attributes);

    Drive drive;                                  // the drive as discovered
    std::string source;                           // how the data was read ("NVMe SMART", or the caller's text for ATA)
    std::string model;                            // model name
    std::optional<std::string> serial;            // serial number
    std::optional<std::string> firmware;          // firmware revision
    std::optional<bool> isSSD;                    // solid-state, when known
    std::optional<int> lifeRemainingPercent;      // rated life left, percent
    std::optional<int> temperatureC;              // degrees Celsius
    std::optional<std::uint64_t> powerOnHours;    // hours powered on
    std::optional<std::uint64_t> dataWrittenBytes; // bytes written over the drive's life
    std::vector<Finding> findings;                // in the order the rules made them
    std::vector<ATAAttribute> attributes;         // the ATA SMART attributes as read; empty for NVMe

    std::vector<Detail> details;                  // raw rows for the health-data view
    std::optional<int> score;                     // 0 to 100
    std::optional<LifeForecast> forecast;         // life forecast
    std::vector<SelfTest::Entry> selfTests;       // self-test log as read
    bool isReadOnly = false;                      // the drive has made itself read-only
    std::optional<ATAReadings> ata;               // interpreted ATA values
    std::optional<SATALink> sataLink;             // SATA link speeds from IDENTIFY

    // The worst judged verdict of the findings. `unknown` findings count only
    // when there is nothing else: all `unknown` gives `unknown`, and no
    // findings at all gives `healthy`.
    Verdict verdict() const;
};

} // namespace DriveKit
