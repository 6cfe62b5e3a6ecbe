/*
 * Computes when and along which curve a point flies: film time becomes eased progress, which then
 * places the point on a quadratic curve. The fly-in draws each flight's values from one seeded
 * stream, so the order of the draws is part of the result.
 */
#include "Pelloran/programs/scanfilm/ScanFilmFlight.h"

#include "Pelloran/views/globe/SplitMix64.h"

#include <algorithm>
#include <cmath>

namespace Pelloran {

double ScanFilmFlight::progress(double t) const
{
    // The tiny divisor keeps a flight of no length from dividing by zero. Easing turns 0.25 into
    // 0.0625 and 0.75 into 0.9375.
    double p = (t - depart) / std::max(arrive - depart, 1e-9);
    if (!(p > 0)) p = 0;
    if (p >= 1) p = 1;
    if (p < 0.5) return 4 * p * p * p;
    const double q = 2 - 2 * p;
    return 1 - q * q * q / 2;
}

QPointF ScanFilmFlight::point(QPointF a, QPointF b, double e) const
{
    // The control point is the midpoint moved sideways: from (0,0) to (10,0) with bend 0.2 it is
    // (5,2).
    const QPointF c((a.x() + b.x()) / 2 - (b.y() - a.y()) * bend, (a.y() + b.y()) / 2 + (b.x() - a.x()) * bend);
    const double u = 1 - e;
    return u * u * a + 2 * e * u * c + e * e * b;
}

ScanFilmFlight::FlyIn ScanFilmFlight::flyIn(std::int64_t count, std::uint64_t seed, double start, double end, double bend)
{
    FlyIn out;
    if (count < 1) return out;
    SplitMix64 rng(seed);
    out.flights.reserve(static_cast<std::size_t>(count));
    out.starts.reserve(static_cast<std::size_t>(count));
    for (std::int64_t i = 0; i < count; ++i) {
        const double duration = rng.closed(1, 2);
        const double slack = std::max(end - start - duration, 0.0);
        // The exponent favours late landings: a draw of 0.5 becomes about 0.66 of the slack. With
        // no slack the flight leaves at `start` and may land after `end`.
        const double lean = std::pow(rng.closed(0, 1), 0.6);
        const double arrive = start + duration + slack * lean;
        const double flightBend = bend * rng.closed(0.5, 1.5);
        const double x = rng.closed(-0.08, 1.08);
        const double y = rng.closed(-0.06, 1.06);
        out.flights.push_back(ScanFilmFlight{arrive - duration, arrive, flightBend});
        out.starts.emplace_back(x, y);
    }
    return out;
}

} // namespace Pelloran
