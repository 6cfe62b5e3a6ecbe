#pragma once

#include "Pelloran/views/kit/Tier.h"

#include <array>
#include <vector>

class QRectF;
class QPolygonF;

namespace Pelloran {

// The maths of the signal meter, the rail and the pointer: plain numbers, so
// they are checked without a window.
namespace MeterGeometry {

inline constexpr std::array<double, 5> standardBarHeights{4, 6.5, 9, 11.5, 14};

// Five bars for healthy, one fewer for each step down, none for limited.
int litBars(Tier tier);

struct Bar {
    double x = 0; // left edge, from the meter's left
    double y = 0; // top edge, from the top of the tallest bar's box
    double width = 0;
    double height = 0;
};

// The five bars, bottom-aligned: 3 × scale wide, 2 × scale apart, heights[i] × scale
// high. Missing heights (fewer than five given) are taken from the standard ones.
std::array<Bar, 5> bars(double scale, const std::vector<double>& heights);
// How long bar i waits before it follows a change of tier, so changes ripple left to right.
double barDelaySeconds(int index);

struct Rail {
    double fraction = 0;  // clamped to 0…1; not a number counts as 0
    double fillWidth = 0; // fraction × width
    double tickX = 0;     // the end tick's left edge: on the fill's end, never before the start
};

inline constexpr double railHeight = 12;
inline constexpr double railTrackHeight = 4;
inline constexpr double railTickWidth = 2;
// How far the tick reaches past the rail's trailing edge at a full fraction.
inline constexpr double railOverhang = railTickWidth / 2;

Rail rail(double fraction, double width);

// The pointer's triangle in a rectangle, pointing right.
QPolygonF pointerTriangle(const QRectF& rect);

} // namespace MeterGeometry

} // namespace Pelloran
