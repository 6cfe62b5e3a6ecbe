#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace Pelloran {

// The seeded point cloud a globe is drawn from: one point per region of the
// drive, most on a thin shell and the rest inside, each with its own wobble.
// Equal counts and seeds give bit-identical clouds.
class ScanGlobe {
public:
    struct Point3 {
        double x = 0, y = 0, z = 0; // a point of the unit ball; y is the axis of turning
    };
    struct Projected {
        double x = 0, y = 0; // screen points
        double depth = 0;    // 0 on the far side, 1 nearest the viewer
    };

    static constexpr std::uint64_t seed = 90000960;

    ScanGlobe(int count, std::uint64_t seed);

    const std::vector<Point3>& points() const { return points_; }
    // Per point: the horizontal and vertical wobble's phases (radians) and speeds (radians per second).
    const std::vector<std::array<double, 4>>& wobble() const { return wobble_; }

    // The cloud turned by `angle` about its axis, tilted towards the viewer
    // and scaled by `radius` around the centre.
    std::vector<Projected> project(double angle, double centerX, double centerY, double radius) const;
    // The same into a list the caller keeps, so a frame allocates nothing.
    void project(double angle, double centerX, double centerY, double radius, std::vector<Projected>& into) const;

private:
    std::vector<Point3> points_;
    std::vector<std::array<double, 4>> wobble_;
};

} // namespace Pelloran
