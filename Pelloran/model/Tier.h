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

// How severe a tier is when drives are compared (the worst drive, a drive
// that got worse): healthy 0, watch 1, warning 2, failing 3, failed 4;
// limited −1, so a drive without health data is never the worst.
inline int severity(Tier tier)
{
    switch (tier) {
    case Tier::healthy: return 0;
    case Tier::watch: return 1;
    case Tier::warning: return 2;
    case Tier::failing: return 3;
    case Tier::failed: return 4;
    case Tier::limited: return -1;
    }
    return -1;
}

} // namespace Pelloran
