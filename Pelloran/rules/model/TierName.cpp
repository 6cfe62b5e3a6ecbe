/*
 * Looks up a tier's word in the text catalogue. `limited` leaves the switch to share the last
 * return, which also answers for a value outside the enumeration.
 */
#include "Pelloran/rules/model/TierName.h"

#include "Pelloran/rules/catalog/PelloranText.h"

namespace Pelloran {

std::string tierName(Tier tier)
{
    switch (tier) {
    case Tier::healthy: return text("tier.healthy");
    case Tier::watch: return text("tier.watch");
    case Tier::warning: return text("tier.warning");
    case Tier::failing: return text("tier.failing");
    case Tier::failed: return text("tier.failed");
    case Tier::limited: break;
    }
    return text("tier.limited");
}

} // namespace Pelloran
