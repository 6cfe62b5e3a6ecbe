/*
 * Seeds a globe's random stream from the wall clock or a given number, and empties its ring for a
 * new scan.
 */
#include "Pelloran/views/globe/GlobeMotion.h"

#include <chrono>

namespace Pelloran {

namespace {

std::uint64_t millisecondsNow()
{
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

} // namespace

GlobeMotion::GlobeMotion() : rng(millisecondsNow()) {}

GlobeMotion::GlobeMotion(std::uint64_t seed) : rng(seed) {}

void GlobeMotion::resetOrbit()
{
    orbit = ScanOrbit{};
    // The next advance then gives no throw time to the problems it already finds.
    opened = false;
}

} // namespace Pelloran
