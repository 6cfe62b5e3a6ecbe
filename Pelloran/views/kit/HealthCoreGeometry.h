#pragma once

#include "Pelloran/views/kit/OKLab.h"

#include <optional>
#include <string>
#include <vector>

class QColor;

namespace Pelloran {

struct Palette;

// The maths of the health score dial: which of its 72 segments are lit, where
// the segments and the needle lie, its tones and its texts. Lengths are for a
// dial of side `size` centred at (cx, cy); angles run clockwise from 12 o'clock.
namespace HealthCoreGeometry {

inline constexpr int segmentCount = 72;

struct Point {
    double x = 0;
    double y = 0;
};

struct Line {
    Point from;
    Point to;
};

// score / 100, or 0 without a score. Not clamped.
double progress(std::optional<double> score);
// progress × 72 rounded half away from zero; 0 for a progress that is not a number.
int litSegments(double progress);
// Segment i: a radial line at (i + 0.5) × 5°, from radius 104/240 to 112/240 of the side.
Line segment(int index, double size, Point centre);
// The lit half (indices below litSegments) or the unlit half (the rest) of the ring.
std::vector<Line> segments(double progress, bool lit, double size, Point centre);
// A radial line at progress × 360°, from radius 83/240 to 101/240 of the side.
Line needle(double progress, double size, Point centre);

double segmentStrokeWidth(double size); // size × 3.2 / 240
double needleStrokeWidth(double size);  // 0.009 × size, never below 1.5
// How far the arcs run, in degrees clockwise from 12 o'clock: progress × 360 within 0…360.
double arcSweepDegrees(double progress);

// The value arc's ends and middle: lighter and less saturated, and darker.
OKLab lightTone(const OKLab& signal);
OKLab deepTone(const OKLab& signal);
// The needle is white on the dark theme's ink, else the deep tone.
QColor needleColor(const Palette& palette, const OKLab& signal);

// The number under the needle: "—" without a score, else the score rounded
// half away from zero as a localised integer.
std::string numberText(std::optional<double> score);
// "Health 87 of 100" (the integer part of the score) or "No health data".
std::string accessibilityLabel(std::optional<double> score);

} // namespace HealthCoreGeometry

} // namespace Pelloran
