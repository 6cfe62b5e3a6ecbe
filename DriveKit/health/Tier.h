#pragma once

#include "DriveKit/health/Verdict.h"

#include <array>
#include <optional>
#include <string_view>

namespace DriveKit {

// A drive's health tier as the application and the health document show it:
// healthy to failed from best to worst, each the verdict of the same name;
// limited is no degree of health: the drive reports too little to judge.
// There is no ordering on purpose: code that ranks tiers sets its own order.
enum class Tier { healthy, watch, warning, failing, failed, limited };

inline constexpr std::array<Tier, 6> allTiers{Tier::healthy, Tier::watch,  Tier::warning,
                                              Tier::failing, Tier::failed, Tier::limited};

// The fixed text stored records carry: the case name ("healthy", …, "limited").
std::string_view tierRawValue(Tier tier);
// The tier whose raw value equals the text exactly; case matters.
std::optional<Tier> tierFromRawValue(std::string_view text);

// The tier of a judged verdict: each verdict its namesake, `unknown` limited.
Tier tierOf(Verdict verdict);

} // namespace DriveKit
