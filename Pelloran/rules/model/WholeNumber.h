#pragma once

#include <cstdint>

namespace Pelloran {

// A figure taken to a whole number for a text: halves away from zero (2.5
// gives 3); not a number gives 0; beyond the 64-bit range, the nearest end.
std::int64_t wholeNumber(double value);
// The same, rounded up (1.2 gives 2).
std::int64_t wholeNumberUp(double value);

} // namespace Pelloran
