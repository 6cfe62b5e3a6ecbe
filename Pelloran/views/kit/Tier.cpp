#include "Pelloran/views/kit/Tier.h"

#include "Pelloran/rules/model/TierName.h"

#include <array>

namespace Pelloran {

namespace {

struct TierFacts {
    OKLab light;
    OKLab dark;
};

// In declaration order of Tier. The signals are spaced in OKLab lightness so
// each tier reads distinctly; limited is achromatic and stays grey.
constexpr std::array<TierFacts, 6> facts{{
    {{0.52, 0.0938, -0.2209}, {0.70, 0.0744, -0.1595}},
    {{0.62, 0.0336, 0.1256}, {0.84, 0.0260, 0.1477}},
    {{0.60, 0.1084, 0.1204}, {0.76, 0.0985, 0.1261}},
    {{0.56, 0.1696, 0.1060}, {0.68, 0.1761, 0.1144}},
    {{0.52, 0.1989, 0.0608}, {0.64, 0.2187, 0.0711}},
    {{0.60, 0, 0}, {0.62, 0, 0}},
}};

const TierFacts& factsOf(Tier tier) { return facts[static_cast<std::size_t>(tier)]; }

} // namespace

std::string name(Tier tier) { return tierName(tier); }

OKLab signal(Tier tier, ColorScheme scheme)
{
    return scheme == ColorScheme::dark ? factsOf(tier).dark : factsOf(tier).light;
}

} // namespace Pelloran
