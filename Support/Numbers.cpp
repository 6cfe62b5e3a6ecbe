#include "Support/Numbers.h"

#include <cmath>

namespace Support::Numbers {

double roundHalfAwayFromZero(double value)
{
    return std::round(value); // std::round rounds halves away from zero
}

} // namespace Support::Numbers
