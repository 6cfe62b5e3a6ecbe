/*
 * Rounds first and converts afterwards through one helper, so both roundings treat odd values
 * alike.
 */
#include "Pelloran/rules/model/WholeNumber.h"

#include "Support/Numbers.h"

#include <cmath>
#include <limits>

namespace Pelloran {

namespace {

std::int64_t clamped(double rounded)
{
    // Must come first: NaN is not above 0, so the last line would turn it into the minimum.
    if (std::isnan(rounded)) return 0;
    if (const auto exact = Support::Numbers::checkedInt64(rounded)) return *exact;
    return rounded > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
}

} // namespace

std::int64_t wholeNumber(double value) { return clamped(Support::Numbers::roundHalfAwayFromZero(value)); }

std::int64_t wholeNumberUp(double value) { return clamped(std::ceil(value)); }

} // namespace Pelloran
