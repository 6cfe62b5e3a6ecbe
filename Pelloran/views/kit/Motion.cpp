#include "Pelloran/views/kit/Motion.h"

#include <cmath>
#include <numbers>

namespace Pelloran::Motion {

namespace {

// The x where (1 + x)·e^(−x) = 0.001: a spring is settled after ωt passes it.
constexpr double settledPhase = 9.233413476;

double omega(double responseSeconds) { return 2 * std::numbers::pi / responseSeconds; }

} // namespace

double Spring::progress(double elapsedSeconds) const
{
    if (!(elapsedSeconds > 0) || !(responseSeconds > 0)) return elapsedSeconds > 0 ? 1.0 : 0.0;
    const double phase = omega(responseSeconds) * elapsedSeconds;
    return 1 - (1 + phase) * std::exp(-phase);
}

double Spring::settleSeconds() const
{
    if (!(responseSeconds > 0)) return 0;
    return settledPhase / omega(responseSeconds);
}

} // namespace Pelloran::Motion
