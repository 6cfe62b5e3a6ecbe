#pragma once

#include <QtCore/QPointF>

#include <cstdint>
#include <vector>

namespace Pelloran {

// The path and timing of one globe point flying in at the start of a film
// or out into the logo at its end: film times of leaving and landing, and a
// sideways bend of its quadratic curve as a fraction of the distance.
struct ScanFilmFlight {
    double depart = 0;
    double arrive = 0;
    double bend = 0;

    // Eased progress 0…1 at film time t (cubic in and out).
    double progress(double t) const;
    // The point at eased progress e on the curve from a to b.
    QPointF point(QPointF from, QPointF to, double eased) const;

    struct FlyIn {
        std::vector<ScanFilmFlight> flights;
        std::vector<QPointF> starts; // unit coordinates of the canvas
    };
    // The fly-in of `count` points from one seeded stream: 1 to 2 s each,
    // landing by `end` when the window allows, starting near the canvas edges.
    static FlyIn flyIn(std::int64_t count, std::uint64_t seed, double start, double end, double bend);

    bool operator==(const ScanFilmFlight&) const = default;
};

} // namespace Pelloran
