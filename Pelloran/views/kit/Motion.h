#pragma once

namespace Pelloran::Motion {

// A critically damped spring: it reaches its target without overshoot.
// Progress after t seconds is 1 − (1 + ωt)·e^(−ωt) with ω = 2π / response.
struct Spring {
    double responseSeconds = 0.3;

    // Progress from 0 (start) towards 1 (target) after the elapsed time; 0 before the start.
    double progress(double elapsedSeconds) const;
    // When the spring is within a thousandth of its target and is taken as settled.
    double settleSeconds() const;
};

// The four shared springs.
inline constexpr Spring quick{0.16};
inline constexpr Spring snappy{0.3};
inline constexpr Spring smooth{0.5};
inline constexpr Spring slow{1.0};

} // namespace Pelloran::Motion
