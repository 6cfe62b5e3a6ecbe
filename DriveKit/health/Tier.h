#pragma once

#include "DriveKit/health/Verdict.h"

#include <array>
#include <optional>
#include <string_view>

namespace DriveKit {

// A drive's health tier as the application and the health document show it:
// healthy to failed from best to worst, each the verdict of the same name;
// limited is no degree of health: the drive reports too little to judge.
// There is no ordering operator on purpose: code that ranks tiers by how bad
// they are asks `severityRank`.
enum class Tier { healthy, watch, warning, failing, failed, limited };

inline constexpr std::array<Tier, 6> allTiers{Tier::healthy, Tier::watch,  Tier::warning,
                                              Tier::failing, Tier::failed, Tier::limited};

// The fixed text stored records carry: the case name ("healthy", …, "limited").
std::string_view tierRawValue(Tier tier);
// The tier whose raw value equals the text exactly; case matters.
std::optional<Tier> tierFromRawValue(std::string_view text);

// How bad a tier is, for "got worse" and "the worst drive": healthy 0, watch
// 1, warning 2, failing 3, failed 4; limited −1, below healthy (a drive
// without health data is no degree of health).
int severityRank(Tier tier);

// The tier of a judged verdict: each verdict its namesake, `unknown` limited.
Tier tierOf(Verdict verdict);

} // namespace DriveKit
