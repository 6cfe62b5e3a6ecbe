/*
 * Checks a round score dial from its numbers up to its pixels and its motion. A score from 0 to
 * 100, or none, becomes a progress from 0 to 1, and the lit segments, the needle and the arc sweep
 * are worked out from that progress. The geometry tests mostly use a side of 240, so their radii
 * and widths can be followed by hand. The widget tests keep two values apart: the score, which
 * changes at once together with its spoken label, and the shown score, which follows a spring over
 * time.
 */
#include "Pelloran/views/kit/AnimatedValue.h"
#include "Pelloran/views/kit/HealthCore.h"
#include "Pelloran/views/kit/HealthCoreGeometry.h"
#include "Pelloran/views/kit/Palette.h"
#include "Pelloran/views/kit/Tier.h"

#include "Support/Clock.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <QtGui/QImage>
#include <QtGui/QPainter>

#include <cmath>
#include <numbers>

using namespace Pelloran;
namespace Geometry = HealthCoreGeometry;

namespace {

// Measures the line's inner end. Passing x first and the upward distance second to atan2 turns its
// zero to 12 o'clock and its direction clockwise: an end straight right of the centre gives
// atan2(104, 0), which is 90.
double angleOf(const Geometry::Line& line, Geometry::Point centre)
{
    // Degrees clockwise from 12 o'clock on screen (y down).
    const double degrees = std::atan2(line.from.x - centre.x, centre.y - line.from.y) * 180 / std::numbers::pi;
    // atan2 gives negative angles on the left half, so 9 o'clock comes out as -90 and is moved to
    // 270 to compare with slot angles that run up to 360.
    return degrees < 0 ? degrees + 360 : degrees;
}

double radiusOf(Geometry::Point point, Geometry::Point centre)
{
    return std::hypot(point.x - centre.x, point.y - centre.y);
}

} // namespace

TEST(HealthCoreGeometry, LitSegmentsFollowTheScore)
{
    struct Case {
        std::optional<double> score;
        int lit;
    };
    const Case cases[] = {
        {std::nullopt, 0}, {0, 0}, {50, 36}, {100, 72},
        {0.7, 1},   // 0.504 of a segment rounds up
        {0.69, 0},  // 0.497 rounds down
        {99.6, 72}, // 71.7 rounds up
        {25, 18},   {62.5, 45}, // 45 exactly
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.score ? std::to_string(*item.score) : "none");
        const double progress = Geometry::progress(item.score);
        EXPECT_EQ(Geometry::litSegments(progress), item.lit);
        // The lit and unlit lists must share out all 72 segments with no gap or overlap: a score
        // of 25 gives 18 and 54.
        EXPECT_EQ(Geometry::segments(progress, true, 240, {120, 120}).size(), static_cast<std::size_t>(item.lit));
        EXPECT_EQ(Geometry::segments(progress, false, 240, {120, 120}).size(), static_cast<std::size_t>(72 - item.lit));
    }
    // NaN has no integer value, and converting it to int is undefined in C++, so it has to be
    // caught before the rounding.
    EXPECT_EQ(Geometry::litSegments(std::nan("")), 0);
}

TEST(HealthCoreGeometry, SegmentsSitInTheirSlotsOutsideTheArcs)
{
    const Geometry::Point centre{120, 120};
    for (int index : {0, 17, 35, 71}) {
        const auto line = Geometry::segment(index, 240, centre);
        // 72 slots share 360 degrees, 5 each, and a segment sits in the middle of its slot: index
        // 0 at 2.5 degrees, index 17 at 87.5, index 71 at 357.5.
        EXPECT_NEAR(angleOf(line, centre), (index + 0.5) * 5, 1e-9) << index;
        EXPECT_NEAR(radiusOf(line.from, centre), 104, 1e-9);
        EXPECT_NEAR(radiusOf(line.to, centre), 112, 1e-9);
    }
    // Half the score lights the right half: 12 o'clock round to 6 o'clock.
    const auto lit = Geometry::segments(0.5, true, 240, centre);
    // The half-slot offset keeps the last lit segment, index 35 at 177.5 degrees, still right of
    // the centre line.
    for (const auto& line : lit) EXPECT_GE(line.from.x, centre.x);
    EXPECT_DOUBLE_EQ(Geometry::segmentStrokeWidth(240), 3.2);
}

TEST(HealthCoreGeometry, NeedleEndsWhereTheArcEnds)
{
    const Geometry::Point centre{50, 50};
    struct Case {
        double progress;
        double x, y; // unit direction of the needle
    };
    // Progress 0 and 1 both point to 12 o'clock, where y is -1 because screen y grows downwards.
    for (const Case& item : {Case{0, 0, -1}, Case{0.25, 1, 0}, Case{0.5, 0, 1}, Case{1, 0, -1}}) {
        const auto needle = Geometry::needle(item.progress, 240, centre);
        EXPECT_NEAR(needle.from.x, centre.x + 83 * item.x, 1e-9) << item.progress;
        EXPECT_NEAR(needle.from.y, centre.y + 83 * item.y, 1e-9) << item.progress;
        // The tip at radius 101 stops short of the segments, which begin at 104 for the same side.
        EXPECT_NEAR(needle.to.x, centre.x + 101 * item.x, 1e-9) << item.progress;
        EXPECT_NEAR(needle.to.y, centre.y + 101 * item.y, 1e-9) << item.progress;
    }
    EXPECT_DOUBLE_EQ(Geometry::needleStrokeWidth(24), 1.5); // 0.216 is too thin
    EXPECT_DOUBLE_EQ(Geometry::needleStrokeWidth(240), 0.009 * 240);
    EXPECT_EQ(Geometry::arcSweepDegrees(0), 0);
    EXPECT_EQ(Geometry::arcSweepDegrees(0.5), 180);
    // Progress outside 0 to 1 is held at the ends: 1.2 would otherwise sweep 432 degrees.
    EXPECT_EQ(Geometry::arcSweepDegrees(1.2), 360);
    EXPECT_EQ(Geometry::arcSweepDegrees(-0.1), 0);
}

TEST(HealthCoreGeometry, TonesAndNeedleColour)
{
    const OKLab signalColour = signal(Tier::healthy, ColorScheme::light);
    // Scaling both colour axes by the same 0.55 softens the colour but keeps its hue; the deep
    // tone changes lightness alone.
    EXPECT_EQ(Geometry::lightTone(signalColour), (OKLab{0.52 + 0.12, 0.0938 * 0.55, -0.2209 * 0.55}));
    EXPECT_EQ(Geometry::deepTone(signalColour), (OKLab{0.52 - 0.14, 0.0938, -0.2209}));
    // White on the dark theme; the deep tone on the light one.
    EXPECT_EQ(Geometry::needleColor(Palette(ColorScheme::dark), signalColour), QColor(255, 255, 255));
    EXPECT_EQ(Geometry::needleColor(Palette(ColorScheme::light), signalColour), Geometry::deepTone(signalColour).color());
}

TEST(HealthCoreGeometry, NumberAndSpokenLabel)
{
    struct Case {
        std::optional<double> score;
        const char* number;
        const char* spoken;
    };
    const Case cases[] = {
        {std::nullopt, "\u2014", "No health data"},
        {0, "0", "Health 0 of 100"},
        {0.7, "1", "Health 0 of 100"},      // the number rounds, the label truncates
        {99.6, "100", "Health 99 of 100"},
        {50.5, "51", "Health 50 of 100"},   // halves away from zero
        {87, "87", "Health 87 of 100"},
    };
    for (const Case& item : cases) {
        EXPECT_EQ(Geometry::numberText(item.score), item.number);
        EXPECT_EQ(Geometry::accessibilityLabel(item.score), item.spoken);
    }
}

TEST(HealthCore, PaintsLitSegmentsInTheSignalAndTheRestFaint)
{
    for (ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        const Palette palette(scheme);
        const OKLab signalColour = signal(Tier::warning, scheme);
        QImage image(240, 240, QImage::Format_ARGB32_Premultiplied);
        image.fill(palette.window);
        {
            // The painter lives in its own block so that it has finished with the image before
            // pixels are read.
            QPainter painter(&image);
            paintHealthCore(painter, QRectF(0, 0, 240, 240), {50, 50, signalColour, palette, true, true});
        }
        // Just above 3 o'clock the ring is lit (score 50 lights 12 to 6); just below 9 o'clock it is not.
        const auto middle = [](int index) {
            // Halfway along a segment is radius 108, away from its softened ends. Index 17 lands
            // on pixel (227, 115) and index 53 on (12, 124). The image has one pixel per unit, so
            // geometry points serve as pixel positions.
            const auto line = Geometry::segment(index, 240, {120, 120});
            return QPoint(static_cast<int>((line.from.x + line.to.x) / 2), static_cast<int>((line.from.y + line.to.y) / 2));
        };
        const QColor lit = image.pixelColor(middle(17));
        const QColor unlit = image.pixelColor(middle(53));
        const QColor expected = signalColour.color();
        EXPECT_NEAR(lit.red(), expected.red(), 3);
        EXPECT_NEAR(lit.green(), expected.green(), 3);
        EXPECT_NEAR(lit.blue(), expected.blue(), 3);
        // Without this check, a ring painted wholly in the signal colour would pass too.
        EXPECT_GT(std::abs(unlit.red() - expected.red()) + std::abs(unlit.green() - expected.green()), 40);
    }
}

TEST(HealthCore, SpeaksItsScoreAndKeepsItsSize)
{
    HealthCore dial(std::nullopt, signal(Tier::limited, ColorScheme::dark), Palette(ColorScheme::dark), 120, true, true);
    EXPECT_EQ(dial.size(), QSize(120, 120));
    EXPECT_EQ(dial.accessibleName(), QStringLiteral("No health data"));
    dial.setScore(0.7);
    EXPECT_EQ(dial.accessibleName(), QStringLiteral("Health 0 of 100"));
    // Even with a spring given, the label and score() report the new value at once, not the one on
    // the way.
    dial.setScore(64.2, Motion::slow);
    EXPECT_EQ(dial.accessibleName(), QStringLiteral("Health 64 of 100"));
    EXPECT_EQ(dial.score(), 64.2);
}

TEST(HealthCore, AScoreThatGoesAwayTakesItsSegmentsDownAlongTheSpring)
{
    // Time moves here only through advance(), so each stage of the spring can be read exactly. The
    // clock is declared first and so outlives the animation scope and the dial that use it.
    Support::ManualClock clock;
    const ScopedAnimationClock animations(clock);
    HealthCore dial(80, signal(Tier::healthy, ColorScheme::dark), Palette(ColorScheme::dark), 120, true, true);
    // 80 of 100 is 57.6 of 72 segments, which rounds to 58.
    EXPECT_EQ(Geometry::litSegments(dialProgress(dial.face())), 58);
    EXPECT_TRUE(showsNeedle(dial.face()));

    dial.setScore(std::nullopt, Motion::smooth);
    // At once: the dash, no needle, "No health data"; the segments still stand.
    HealthCoreFace face = dial.face();
    EXPECT_FALSE(face.score);
    EXPECT_FALSE(showsNeedle(face));
    EXPECT_EQ(Geometry::numberText(face.score), "\u2014");
    EXPECT_EQ(dial.accessibleName(), QStringLiteral("No health data"));
    // The progress comes from the value still shown, not from the score, which is already gone.
    EXPECT_EQ(Geometry::litSegments(dialProgress(face)), 58);

    // On the way they go out one after another, and the arcs with them.
    clock.advance(std::chrono::milliseconds(150));
    const int partWay = Geometry::litSegments(dialProgress(dial.face()));
    EXPECT_GT(partWay, 0);
    EXPECT_LT(partWay, 58);
    EXPECT_GT(Geometry::arcSweepDegrees(dialProgress(dial.face())), 0);
    EXPECT_FALSE(showsNeedle(dial.face()));

    // Settled: nothing lit.
    clock.advance(std::chrono::seconds(2));
    EXPECT_EQ(Geometry::litSegments(dialProgress(dial.face())), 0);

    // Back from nothing, the score counts up from 0 with its needle at once.
    dial.setScore(50, Motion::smooth);
    EXPECT_TRUE(showsNeedle(dial.face()));
    EXPECT_EQ(dial.face().shownScore, 0);
    clock.advance(std::chrono::milliseconds(150));
    EXPECT_GT(dial.face().shownScore, 0);
    EXPECT_LT(dial.face().shownScore, 50);

    // Without a spring the dial jumps.
    dial.setScore(std::nullopt);
    // The clock has not moved since the count towards 50 was under way, so reaching 0 here shows
    // that the jump also drops a running spring.
    EXPECT_EQ(Geometry::litSegments(dialProgress(dial.face())), 0);
}
