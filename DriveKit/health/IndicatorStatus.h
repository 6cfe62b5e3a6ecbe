#pragma once

#include "DriveKit/health/Verdict.h"

#include <array>

namespace DriveKit {

// The rating of one row of a drive's health data, from calm to alarming:
// `info` when no rule rates the row, then ok, watch, warning, failing.
// Compares by its order.
enum class IndicatorStatus { info, ok, watch, warning, failing };

inline constexpr std::array<IndicatorStatus, 5> allIndicatorStatuses{
    IndicatorStatus::info, IndicatorStatus::ok, IndicatorStatus::watch, IndicatorStatus::warning,
    IndicatorStatus::failing};

// The one mapping from a verdict to a row's rating: healthy and unknown → ok,
// watch → watch, warning → warning, failing and failed → failing. Never `info`.
IndicatorStatus indicatorStatus(Verdict verdict);

} // namespace DriveKit
