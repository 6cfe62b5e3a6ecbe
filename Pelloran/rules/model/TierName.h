#pragma once

#include "Pelloran/rules/model/Tier.h"

#include <string>

namespace Pelloran {

// The tier's name in the user's language ("Healthy", "Watch", …, "Limited"):
// shown alone, often in capitals. The kit's `name`, the shared wording and
// the front ends without widgets all use this one.
std::string tierName(Tier tier);

} // namespace Pelloran
