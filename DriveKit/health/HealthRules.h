#pragma once

#include "DriveKit/health/Verdict.h"

#include <cstdint>
#include <optional>

// Stateless per-signal rules: one health value in, one verdict out.
namespace DriveKit::HealthRules {

// Spare capacity left (percent) against the drive's threshold; `alarm` is the
// drive's own spare alarm. A threshold is used only within 1 to 89.
Verdict spare(std::int64_t spare, std::optional<std::int64_t> threshold, bool alarm);
// The threshold when it lies within 1 to 89, else nothing.
std::optional<std::int64_t> usableSpareThreshold(std::optional<std::int64_t> threshold);
// `warning` when more sectors are pending than the family's noise level.
Verdict pending(std::uint64_t pending, std::uint64_t noise);
// The verdict one set bit of the NVMe critical-warning byte stands for.
Verdict criticalWarningBit(int bit);
// The worst verdict over the set bits of the NVMe critical-warning byte.
Verdict criticalWarning(std::uint8_t byte);

} // namespace DriveKit::HealthRules
