#pragma once

#include "Pelloran/globe/GlobeColors.h"
#include "Pelloran/globe/ScanGlobe.h"

#include <QtCore/QSizeF>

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

// Draws one frame into a canvas of `size` points at clock time `time` (seconds).
void draw(QPainter& painter, QSizeF size, double time, const ScanGlobe& globe, const Moment& moment,
          const GlobeColors& colors, std::optional<Wave> wave);

// The globe every self-test view draws: 2048 particles with the globes' seed, built once.
const ScanGlobe& sharedGlobe();

} // namespace Pelloran::SelfTestGlobe
