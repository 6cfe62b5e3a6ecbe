/*
 * Builds a repeatable random cloud in the unit ball and turns it into flat screen positions with a
 * depth. The constructor fills points_ and wobble_ in step, so one index serves both. project
 * reads only the points and does not apply the wobble.
 */
#include "Pelloran/views/globe/ScanGlobe.h"

#include "Pelloran/views/globe/SplitMix64.h"

#include <cmath>
#include <numbers>

namespace Pelloran {

ScanGlobe::ScanGlobe(int count, std::uint64_t seedValue)
{
    if (count <= 0) return;
    points_.reserve(static_cast<std::size_t>(count));
    wobble_.reserve(static_cast<std::size_t>(count));
    SplitMix64 random(seedValue);
    constexpr double twoPi = 2 * std::numbers::pi;
    for (int i = 0; i < count; ++i) {
        // All draws come from one sequence, so adding, dropping or reordering one changes the
        // cloud for a given seed.
        const double y0 = random.closed(-1, 1);
        const double theta = random.halfOpen(0, twoPi);
        const double c = random.halfOpen(0, 1);
        const double r = c < 0.82 ? random.closed(0.93, 1.0) : random.closed(0.3, 0.9);
        // Radius of the circle at height y0; with y0 uniform, directions spread evenly over the
        // sphere.
        const double ring = std::sqrt(1 - y0 * y0);
        points_.push_back({std::cos(theta) * ring * r, y0 * r, std::sin(theta) * ring * r});
        const double phaseX = random.halfOpen(0, twoPi);
        const double phaseY = random.halfOpen(0, twoPi);
        const double speedX = random.closed(0.6, 1.4);
        const double speedY = random.closed(0.6, 1.4);
        wobble_.push_back({phaseX, phaseY, speedX, speedY});
    }
}

std::vector<ScanGlobe::Projected> ScanGlobe::project(double angle, double centerX, double centerY, double radius) const
{
    std::vector<Projected> projected;
    project(angle, centerX, centerY, radius, projected);
    return projected;
}

void ScanGlobe::project(double angle, double centerX, double centerY, double radius, std::vector<Projected>& into) const
{
    constexpr double tiltCos = 0.9286646355765102; // cos 0.38
    constexpr double tiltSin = 0.3709204694129827; // sin 0.38
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    into.resize(points_.size());
    for (std::size_t i = 0; i < points_.size(); ++i) {
        const auto& p = points_[i];
        const double rx = c * p.x + s * p.z;
        const double rz = c * p.z - s * p.x;
        const double py = p.y * tiltCos - rz * tiltSin;
        const double pz = p.y * tiltSin + rz * tiltCos;
        // Turning and tilting keep lengths, so pz stays within −1…1 and the depth within 0…1.
        into[i] = {centerX + radius * rx, centerY + radius * py, (pz + 1) * 0.5};
    }
}

} // namespace Pelloran
