#pragma once

#include "Pelloran/views/globe/GlobeColors.h"
#include "Pelloran/views/globe/ScanGlobe.h"

#include <QtCore/QSizeF>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

class QPainter;

// The picture of a drive's self-test: the turning cloud of the scan globe
// inside a ring of soft puffs and a fan of rays that fill clockwise from the
// top as the test advances, a glowing wave when the percentage moves on, and
// a red marker from the first unreadable block's particle to the rim after a
// failed read. Stateless: the view calls `draw` once per frame.
namespace Pelloran::SelfTestGlobe {

// What the globe shows.
struct Moment {
    enum class Kind { running, failed, passed };
    Kind kind = Kind::running;
    int percent = 0;                // running: as the drive reports it; failed: how far the test got
    std::optional<int> badRegion;   // failed: the particle that stands for the first unreadable block

    static Moment running(int percent) { return {Kind::running, percent, std::nullopt}; }
    static Moment failed(int percent, std::optional<int> badRegion) { return {Kind::failed, percent, badRegion}; }
    static Moment passed() { return {Kind::passed, 0, std::nullopt}; }
    bool operator==(const Moment&) const = default;
};

// One soft puff of the ring. Angles in radians, clockwise on screen from the right.
struct Puff {
    double angle = 0;  // place around the ring
    double offset = 0; // outside (+) or inside (−) the ring, in globe radii
    double size = 0;   // radius, in globe radii
    double drift = 0;  // wandering round the ring, radians per second
    double phase = 0;  // its own phase for twinkling and breathing
    double weight = 0; // brightness factor
    bool operator==(const Puff&) const = default;
};

// A wave over the stretch of the ring the test just covered.
struct Wave {
    int from = 0;         // percentage
    int to = 0;           // percentage
    double progress = 0;  // 0 up to (not including) 1
};

// The globe's particle count, also the region count a bad block is placed among.
inline constexpr int regions = 2048;

// The one list of 110 puffs, evenly round the ring with a small random lead each.
const std::vector<Puff>& puffs();

// The particle that stands for a block: block ÷ the drive's logical blocks ×
// regions. None without a block, for a block at or past the drive's end, and
// on a drive of more than 2³² blocks, where the log's 32-bit address may be
// cut short and the place is unknown. `logicalSectorSize` is the drive's own
// (IDENTIFY; 512 when it says nothing).
std::optional<int> badRegion(std::optional<std::uint32_t> failingLBA, std::int64_t capacityBytes, int regionCount,
                             std::int64_t logicalSectorSize = 512);

// The percentage drawn: 100 for passed, else the moment's clamped to 0 … 100.
double shownPercent(const Moment& moment);
// Whether ray i (0 … 71) is drawn at percentage p: its own percentage is at most p.
bool rayDrawn(int ray, double p);
// Whether the moment marks a particle among `count`.
bool marksRegion(const Moment& moment, std::size_t count);

// How far from the centre a frame of a globe of radius R draws anything, in
// points: the outermost of the wave at the end of its swell (with half its
// stroke), the rays' tips, the puffs and the bad block's glow, each soft
// layer with the tail of its blur (three of its radii, and the pixels its
// half-scale drawing rounds to).
constexpr double reach(double radius)
{
    const double rays = 1.12 * radius + 3 * std::max(0.012 * radius, 2.0);
    const double puffs = (0.835 + 0.035 + 0.012 + 0.11) * radius + 3 * std::max(0.045 * radius, 4.0);
    const double wave = (0.45 + 0.75 + 0.035) * radius + 3 * std::max(0.05 * radius, 5.0);
    const double marker = 0.92 * radius + 8.05 * std::max(0.8, 0.0105 * radius);
    return std::max({rays, puffs, wave, marker}) + 6;
}

// The largest globe radius whose whole frame a canvas of that size holds.
double radiusFor(QSizeF size);

// Draws one frame into a canvas of `size` points at clock time `time`
// (seconds): the globe of the largest radius the canvas holds whole
// (`radiusFor`), at its centre, so nothing it draws is cut at the canvas's edges.
void draw(QPainter& painter, QSizeF size, double time, const ScanGlobe& globe, const Moment& moment,
          const GlobeColors& colors, std::optional<Wave> wave);
// The same with the globe's radius given; what falls outside the canvas is cut.
void drawWithRadius(QPainter& painter, QSizeF size, double radius, double time, const ScanGlobe& globe,
                    const Moment& moment, const GlobeColors& colors, std::optional<Wave> wave);

// The globe every self-test view draws: 2048 particles with the globes' seed, built once.
const ScanGlobe& sharedGlobe();

} // namespace Pelloran::SelfTestGlobe
