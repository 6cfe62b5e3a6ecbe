#pragma once

#include "Pelloran/views/kit/ColorScheme.h"
#include "Pelloran/views/kit/OKLab.h"
#include "Pelloran/rules/model/Tier.h"

#include <string>

namespace Pelloran {

// The tier's localised name ("Healthy", "Watch", …).
std::string name(Tier tier);

// The tier's signal colour for a colour scheme; show it through OKLab::color().
OKLab signal(Tier tier, ColorScheme scheme);

} // namespace Pelloran
