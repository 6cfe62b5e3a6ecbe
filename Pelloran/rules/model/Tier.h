#pragma once

#include "DriveKit/health/Tier.h"

#include <optional>
#include <string_view>

namespace Pelloran {

// A drive's health tier: the one enumeration the drive library's documents,
// the application's records and the UI kit share.
using Tier = DriveKit::Tier;
using DriveKit::allTiers;
using DriveKit::severityRank;

// The fixed string that stored and shared records carry ("healthy", …): a
// tier is encoded as its raw value and decoded with tierFromRawValue.
inline std::string_view rawValue(Tier tier) { return DriveKit::tierRawValue(tier); }
// The tier whose raw value equals the text exactly; case matters.
inline std::optional<Tier> tierFromRawValue(std::string_view text) { return DriveKit::tierFromRawValue(text); }

} // namespace Pelloran
