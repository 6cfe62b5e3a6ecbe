/*
 * Turns a health score and its signal colour into the lengths, angles, tones and texts of a dial.
 * The score becomes a progress, which sets the lit segments, the needle's angle and the arcs'
 * sweep. Progress is passed on unclamped, so a value above 1 lights the full ring and stops the
 * arcs at 360°, but carries the needle past 12 o'clock.
 */
#include "Pelloran/views/kit/HealthCoreGeometry.h"

#include "DriveKit/text/LocalFormat.h"
#include "Pelloran/rules/catalog/PelloranText.h"
#include "Pelloran/views/kit/Palette.h"
#include "Support/Numbers.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Pelloran::HealthCoreGeometry {

namespace {

// A point at `radius` from the centre, `degrees` clockwise from 12 o'clock on screen (y down).
Point polar(Point centre, double radius, double degrees)
{
    // Angle 0 of cos and sin points right, so taking off 90 turns it up to 12 o'clock.
    const double radians = (degrees - 90) * std::numbers::pi / 180;
    return {centre.x + radius * std::cos(radians), centre.y + radius * std::sin(radians)};
}

} // namespace

double progress(std::optional<double> score) { return score ? *score / 100 : 0; }

int litSegments(double progress)
{
    // A score of 87 gives 0.87 × 72 = 62.64, so 63 segments.
    const double rounded = Support::Numbers::roundHalfAwayFromZero(progress * segmentCount);
    return Support::Numbers::checkedIntegral<int>(rounded).value_or(0);
}

Line segment(int index, double size, Point centre)
{
    // The half step leaves 12 o'clock between two segments: the first lies at 2.5°, the last at
    // 357.5°.
    const double degrees = (index + 0.5) * 360.0 / segmentCount;
    return {polar(centre, size * 104 / 240, degrees), polar(centre, size * 112 / 240, degrees)};
}

std::vector<Line> segments(double progress, bool lit, double size, Point centre)
{
    const int litCount = litSegments(progress);
    std::vector<Line> lines;
    for (int index = 0; index < segmentCount; ++index) {
        // One call with lit true and one with false split the ring with no overlap.
        if ((index < litCount) == lit) lines.push_back(segment(index, size, centre));
    }
    return lines;
}

Line needle(double progress, double size, Point centre)
{
    const double degrees = progress * 360;
    return {polar(centre, size * 83 / 240, degrees), polar(centre, size * 101 / 240, degrees)};
}

double segmentStrokeWidth(double size) { return size * 3.2 / 240; }

double needleStrokeWidth(double size) { return std::max(0.009 * size, 1.5); }

double arcSweepDegrees(double progress)
{
    // Negated so that NaN, which fails the comparison, gives 0 as well.
    if (!(progress > 0)) return 0;
    return std::min(progress, 1.0) * 360;
}

OKLab lightTone(const OKLab& signal) { return {signal.l + 0.12, signal.a * 0.55, signal.b * 0.55}; }

OKLab deepTone(const OKLab& signal) { return {signal.l - 0.14, signal.a, signal.b}; }

QColor needleColor(const Palette& palette, const OKLab& signal)
{
    // The dark theme is recognised by its ink alone, so a change to that ink must be made here
    // too.
    if (palette.ink == srgb(241, 238, 248)) return QColor(255, 255, 255);
    return deepTone(signal).color();
}

std::string numberText(std::optional<double> score)
{
    if (!score) return "\u2014";
    const auto whole = Support::Numbers::checkedInt64(Support::Numbers::roundHalfAwayFromZero(*score));
    if (!whole) return "\u2014";
    return DriveKit::LocalFormat::count(*whole);
}

std::string accessibilityLabel(std::optional<double> score)
{
    if (!score) return text("No health data");
    // Not rounded, unlike numberText: 86.6 is announced as 86 but drawn as 87.
    const auto whole = Support::Numbers::checkedInt64(*score);
    if (!whole) return text("No health data");
    return formatted("Health %lld of 100", {*whole});
}

} // namespace Pelloran::HealthCoreGeometry
