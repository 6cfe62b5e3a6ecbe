#include "Support/Numbers.h"

#include <cmath>
#include <limits>

namespace Support::Numbers {

double roundHalfAwayFromZero(double value)
{
    return std::round(value); // std::round rounds halves away from zero
}

double finite(double value)
{
    if (std::isnan(value)) return 0;
    if (std::isinf(value)) return value > 0 ? std::numeric_limits<double>::max() : std::numeric_limits<double>::lowest();
    return value;
}

double roundedTo(double value, double scale)
{
    const double number = finite(value);
    const double scaled = number * scale;
    // Past the largest double: so large a number has no fraction left to round.
    if (!std::isfinite(scaled)) return number;
    return finite(roundHalfAwayFromZero(scaled) / scale);
}

} // namespace Support::Numbers
