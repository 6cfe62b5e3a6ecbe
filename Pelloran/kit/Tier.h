#pragma once

#include "Pelloran/kit/ColorScheme.h"
#include "Pelloran/kit/OKLab.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace Pelloran {

// A drive's health tier. healthy to failed run from best to worst; limited is
// no degree of health: the drive reports too little to judge. There is no
// ordering on purpose: code that ranks tiers sets its own order.
enum class Tier { healthy, watch, warning, failing, failed, limited };

inline constexpr std::array<Tier, 6> allTiers{Tier::healthy, Tier::watch,  Tier::warning,
                                              Tier::failing, Tier::failed, Tier::limited};

// The fixed string that stored and shared records carry ("healthy", …): a
// tier is encoded as its raw value and decoded with tierFromRawValue.
std::string_view rawValue(Tier tier);
// The tier whose raw value equals the text exactly; case matters.
std::optional<Tier> tierFromRawValue(std::string_view text);

// The tier's localised name ("Healthy", "Watch", …).
std::string name(Tier tier);

// The tier's signal colour for a colour scheme; show it through OKLab::color().
OKLab signal(Tier tier, ColorScheme scheme);

} // namespace Pelloran
