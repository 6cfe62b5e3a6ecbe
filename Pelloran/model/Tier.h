#pragma once

#include "DriveKit/health/Tier.h"

#include <optional>
#include <string_view>

namespace Pelloran {

// A drive's health tier: the one enumeration the drive library's documents,
// the application's records and the UI kit share.
using Tier = DriveKit::Tier;
using DriveKit::allTiers;

// The fixed string that stored and shared records carry ("healthy", …): a
// tier is encoded as its raw value and decoded with tierFromRawValue.
inline std::string_view rawValue(Tier tier) { return DriveKit::tierRawValue(tier); }
// The tier whose raw value equals the text exactly; case matters.
inline std::optional<Tier> tierFromRawValue(std::string_view text) { return DriveKit::tierFromRawValue(text); }

// How bad a tier is: healthy 0, watch 1, warning 2, failing 3, failed 4;
// limited, which is no degree of health, −1 (below every other).
constexpr int tierSeverity(Tier tier)
{
    switch (tier) {
    case Tier::healthy: return 0;
    case Tier::watch: return 1;
    case Tier::warning: return 2;
    case Tier::failing: return 3;
    case Tier::failed: return 4;
    case Tier::limited: break;
    }
    return -1;
}

} // namespace Pelloran
