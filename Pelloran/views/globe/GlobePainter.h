#pragma once

#include "DriveKit/scan/ScanMap.h"
#include "Pelloran/views/globe/GlobeColors.h"
#include "Pelloran/views/globe/GlobeMotion.h"
#include "Pelloran/views/globe/ScanGlobe.h"
#include "Pelloran/views/globe/ScanOrbit.h"

#include <QtCore/QSizeF>

#include <cstdint>
#include <optional>
#include <set>
#include <utility>
#include <vector>

class QPainter;

namespace Pelloran {

// The picture of a surface scan, frame by frame: faint dust for the regions
// not read yet, glowing particles for the read ones (brighter is faster),
// slow and unreadable regions thrown into a ring around the globe where runs
// of them merge into glows with their counts, the marker of the region being
// read, the dashed links between neighbouring problems, the trails of the
// ones still flying out, and lightning bolts while the scan runs. A value
// made again for each result; the motion carries what lasts between frames.
class GlobePainter {
public:
    GlobePainter(const ScanGlobe& globe, DriveKit::ScanMap map, std::optional<std::int64_t> head, GlobeColors colors,
                 bool animates);

    // Advances the motion to `time` (motion-clock seconds) and draws the frame into a canvas of `size` points.
    void draw(QPainter& painter, GlobeMotion& motion, QSizeF size, double time) const;
    // The layout step of a frame: turning, wobble, the ring's places, flights and glows.
    void advance(GlobeMotion& motion, QPointF center, double radius, double time) const;

    // The speed grade of a fine region: 0 at half the reference speed or slower, 1 at it or faster.
    double grade(std::int64_t region) const;
    // Sizes grow with the globe: 0.0105 × radius, at least 0.8.
    static double scale(double radius);
    // The glow radius of a merged group with `landed` arrived regions, before any twinkle.
    static double glowRadius(double scale, bool unreadable, std::int64_t landed);

    // The dashed links between neighbouring problems in the ring, and the
    // counts of the merged glows, at `strength` of their usual opacity (the
    // scan film fades them out as the points leave the globe).
    void drawLinkArcs(QPainter& painter, const GlobeMotion& motion, QPointF center, double radius,
                      double strength = 1) const;
    void drawCounts(QPainter& painter, const GlobeMotion& motion, QSizeF size, QPointF center, double scale,
                    double strength = 1) const;

    const std::vector<ScanOrbitItems::Item>& items() const { return items_; }
    const std::vector<std::pair<std::int64_t, std::int64_t>>& links() const { return links_; }
    std::int64_t reference() const { return reference_; }
    bool animates() const { return animates_; }
    const DriveKit::ScanMap& map() const { return map_; }

private:
    void drawDust(QPainter& painter, const GlobeMotion& motion, QSizeF size) const;
    void drawLinks(QPainter& painter, const GlobeMotion& motion, QPointF center, double radius) const;
    void drawParticles(QPainter& painter, const GlobeMotion& motion, double scale, double time) const;
    void drawGlows(QPainter& painter, const GlobeMotion& motion, double scale, double time) const;
    void drawHead(QPainter& painter, const GlobeMotion& motion, double scale, double time) const;
    void drawBolts(QPainter& painter, GlobeMotion& motion, double scale, double radius, double time) const;
    void spawnBolt(GlobeMotion& motion, double radius, double time) const;

    const ScanGlobe& globe_;
    DriveKit::ScanMap map_;
    std::optional<std::int64_t> head_;
    GlobeColors colors_;
    bool animates_;
    std::vector<ScanOrbitItems::Item> items_;
    std::vector<std::pair<std::int64_t, std::int64_t>> links_;
    std::set<std::int64_t> unreadableItems_;
    std::int64_t reference_ = 0;
};

// A jagged line from a to b: `steps` halvings, each midpoint pushed sideways
// by up to 20 % of the length, shrinking by 0.55 per step (5 steps: 33 points).
std::vector<QPointF> jaggedLine(int steps, SplitMix64& rng, QPointF from, QPointF to);

} // namespace Pelloran
