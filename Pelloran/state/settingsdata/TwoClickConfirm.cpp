/*
 * Gives each new state by value: from a fresh state, clicks give arming 1, none, then 2, as made
 * never goes down.
 */
#include "Pelloran/state/settingsdata/TwoClickConfirm.h"

namespace Pelloran {

TwoClickConfirm TwoClickConfirm::clicked() const
{
    if (arming) return TwoClickConfirm{std::nullopt, made};
    return TwoClickConfirm{made + 1, made + 1};
}

TwoClickConfirm TwoClickConfirm::disarmed(std::int64_t token) const
{
    if (arming && *arming == token) return TwoClickConfirm{std::nullopt, made};
    return *this;
}

} // namespace Pelloran
