#pragma once

#include "Pelloran/views/globe/ScanGlobe.h"
#include "Pelloran/views/globe/ScanOrbit.h"
#include "Pelloran/views/globe/SplitMix64.h"

#include <QtCore/QPointF>

#include <cstdint>
#include <map>
#include <set>
#include <vector>

namespace Pelloran {

// A merged group of problem regions as drawn in the ring this frame.
struct GlobeGlow {
    ScanOrbitItems::Item item;
    QPointF at;
    std::int64_t landed = 0;  // how many of its regions have arrived
    bool unreadable = false;  // an arrived region is unreadable
    bool operator==(const GlobeGlow&) const = default;
};

// The animation state of one scan globe: the places taken in the ring, where
// every particle is this frame, which are still flying out, the merged glows
// and the lightning bolts. The painter advances it once per frame; the view
// keeps one for its whole life. Main thread only.
struct GlobeMotion {
    struct Bolt {
        std::vector<std::vector<QPointF>> paths; // the main stroke, then its branches
        std::vector<QPointF> ends;               // start and end of the main stroke
        double born = 0;
        double life = 0;
        double flicker = 0;
    };
    struct Flight {
        QPointF from;
        double progress = 0; // 0 … below 1
    };

    GlobeMotion();
    // A motion whose bolts follow the given seed (tests, renders).
    explicit GlobeMotion(std::uint64_t seed);

    ScanOrbit orbit;
    std::vector<Bolt> bolts;
    double nextBolt = 0;
    std::vector<ScanGlobe::Projected> projected;
    std::map<std::int64_t, Flight> flights;
    std::vector<GlobeGlow> glows;
    std::set<std::int64_t> inGlow;
    bool opened = false;
    double frozenAt = 0;
    std::int64_t readsSeen = 0;
    SplitMix64 rng;

    // A new scan under the same globe: the ring starts empty again.
    void resetOrbit();
};

} // namespace Pelloran
