#pragma once

#include "DriveKit/health/HealthReport.h"
#include "DriveKit/health/Verdict.h"
#include "DriveKit/model/Drive.h"
#include "DriveKit/smart/SelfTest.h"
#include "DriveKit/smart/ata/ATAAttribute.h"
#include "DriveKit/smart/ata/ATAIdentity.h"
#include "DriveKit/smart/ata/ATAReadings.h"
#include "DriveKit/smart/nvme/NVMeHealth.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Stateless health rules: per-signal verdicts with fixed thresholds, the NVMe
// and ATA judgements and their 0 to 100 scores. Pure functions, any thread.
namespace DriveKit::HealthRules {

// ---- Per-signal rules. Thresholds are inclusive as written.

// Spare capacity left (percent) against the drive's threshold; `alarm` is the
// drive's own spare alarm. A threshold is used only within 1 to 89.
Verdict spare(std::int64_t spare, std::optional<std::int64_t> threshold, bool alarm);
// The sentence for that verdict with the spare as a locale percentage; nothing when healthy.
std::optional<std::string> spareMessage(std::int64_t spare, std::optional<std::int64_t> threshold, bool alarm);
// The threshold when it lies within 1 to 89, else nothing.
std::optional<std::int64_t> usableSpareThreshold(std::optional<std::int64_t> threshold);
// `warning` when more sectors are pending than the family's noise level.
Verdict pending(std::uint64_t pending, std::uint64_t noise);
// The verdict one set bit of the NVMe critical-warning byte stands for;
// `healthy` for the reserved bits 6 and 7 and any index outside 0 to 7.
Verdict criticalWarningBit(int bit);
// The worst verdict over the set bits of the NVMe critical-warning byte.
Verdict criticalWarning(std::uint8_t byte);
// `watch` when the temperature bit (1) of the critical-warning byte is set.
Verdict temperatureWarning(std::uint8_t byte);
// `warning` above 0.
Verdict mediaErrors(std::uint64_t count);
Verdict reportedUncorrectable(std::uint64_t count);
Verdict spinRetries(std::uint64_t count);
// `watch` above 0.
Verdict commandTimeouts(std::uint64_t count);
// `failing` above 0.
Verdict offlineUncorrectable(std::uint64_t count);
// `warning` above 10, `watch` from 1 to 10.
Verdict reallocated(std::uint64_t count);
// NVMe percentage used: `warning` at 90 or more, `watch` from 70 to 89.
Verdict percentageUsed(std::int64_t percentageUsed);
// Life left: `warning` at 10 or less (negative too), `watch` from 11 to 30.
Verdict lifeLeft(std::int64_t percent);
// `watch` from 70 °C on a known solid-state drive, from 55 °C otherwise.
Verdict ataTemperature(std::int64_t celsius, std::optional<bool> isSSD);
// An attribute at or below a threshold of 1 to 253: `failing` when it is a
// pre-failure attribute, else `warning`.
Verdict attribute(const ATAAttribute& attribute);
// `failing` for a self-test that ended in a failure.
Verdict selfTest(const std::optional<SelfTest::Entry>& entry);

// ---- NVMe judgement.

// The report of one NVMe SMART / Health reading; every reading gives one.
HealthReport evaluate(const NVMeHealth& nvme, const Drive& drive);
// 0 to 100.
int score(const NVMeHealth& nvme);
// The wear sentence for an NVMe percentage-used value.
std::string percentageUsedMessage(std::int64_t percentageUsed);

// ---- ATA judgement.

// The report of one ATA SMART reading: IDENTIFY data when it could be read,
// the attribute table, and the self-test log (most recent first).
HealthReport evaluate(const std::optional<ATAIdentity>& ata, const std::vector<ATAAttribute>& attributes,
                      const Drive& drive, std::string source, const std::vector<SelfTest::Entry>& selfTests);
// 0 to 100.
int score(const ATAReadings& readings);
// The score of an attribute table with the given life in place of the one
// the attributes would give (absent: none).
int score(const std::vector<ATAAttribute>& attributes, std::optional<int> life, std::string_view model);

} // namespace DriveKit::HealthRules
