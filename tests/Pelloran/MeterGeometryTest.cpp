/*
 * Pins the numbers behind the signal meter, the rail, the pointer and the glyphs by comparing
 * computed shapes with worked-out values, without painting. The meter is also built as a widget,
 * for its accessible name and size hint, so a QApplication must exist. Bars and glyphs are
 * computed at two sizes to show that they scale in proportion.
 */
#include "Pelloran/kit/Glyphs.h"
#include "Pelloran/kit/MeterGeometry.h"
#include "Pelloran/kit/Palette.h"
#include "Pelloran/kit/SignalMeter.h"

#include <gtest/gtest.h>

#include <QtGui/QPainterPath>
#include <QtGui/QPolygonF>

#include <cmath>

using namespace Pelloran;

TEST(SignalMeter, LightsOneBarFewerPerTierDown)
{
    // Relies on allTiers running from the tier with five lit bars to the one with none, and on it
    // holding no more than these six entries.
    const int lit[] = {5, 4, 3, 2, 1, 0};
    for (std::size_t index = 0; index < allTiers.size(); ++index) EXPECT_EQ(MeterGeometry::litBars(allTiers[index]), lit[index]);
}

TEST(SignalMeter, BarsScaleTogether)
{
    // At scale 1 the bars are 3 wide and start 5 apart, leaving gaps of 2. y grows downwards, so
    // the bar of height 4 starts at y 10 to end at 14.
    const auto one = MeterGeometry::bars(1, {4, 6.5, 9, 11.5, 14});
    const double x[] = {0, 5, 10, 15, 20};
    const double height[] = {4, 6.5, 9, 11.5, 14};
    for (std::size_t index = 0; index < 5; ++index) {
        EXPECT_EQ(one[index].x, x[index]);
        EXPECT_EQ(one[index].width, 3);
        EXPECT_EQ(one[index].height, height[index]);
        EXPECT_EQ(one[index].y + one[index].height, 14); // bottom-aligned
    }
    const auto two = MeterGeometry::bars(2, {4, 6.5, 9, 11.5, 14});
    for (std::size_t index = 0; index < 5; ++index) {
        EXPECT_EQ(two[index].x, 2 * one[index].x);
        EXPECT_EQ(two[index].width, 6);
        EXPECT_EQ(two[index].height, 2 * one[index].height);
        EXPECT_EQ(two[index].y + two[index].height, 28);
    }
    // Too few heights are completed from the standard ones.
    EXPECT_EQ(MeterGeometry::bars(1, {2})[0].height, 2);
    // The one given height stays with the first bar; the fifth, left out, takes 14 from the
    // standard heights.
    EXPECT_EQ(MeterGeometry::bars(1, {2})[4].height, 14);
    EXPECT_DOUBLE_EQ(MeterGeometry::barDelaySeconds(3), 0.12);
}

TEST(SignalMeter, SpeaksItsTierAndLitBars)
{
    const Palette palette(ColorScheme::light);
    SignalMeter limited(Tier::limited, signal(Tier::limited, ColorScheme::light).color(), palette, true);
    EXPECT_EQ(limited.accessibleName(), QStringLiteral("Limited, signal 0 of 5"));
    // The spoken name has to follow setTier, both in the tier's word and in the number of lit
    // bars.
    limited.setTier(Tier::warning, signal(Tier::warning, ColorScheme::light).color(), false);
    EXPECT_EQ(limited.accessibleName(), QStringLiteral("Warning, signal 3 of 5"));
    SignalMeter bars(Tier::healthy, QColor(Qt::red), palette, false);
    // The width is four steps of 5 plus the last bar's 3, the height that of the tallest bar;
    // scale 2 doubles both.
    EXPECT_EQ(bars.sizeHint(), QSize(23, 14));
    SignalMeter doubled(Tier::healthy, QColor(Qt::red), palette, false, 2);
    EXPECT_EQ(doubled.sizeHint(), QSize(46, 28));
}

TEST(Rail, ClampsTheFillAndKeepsTheTickOnItsEnd)
{
    struct Case {
        double fraction;
        double fill, tick;
    };
    // On a rail of 200, fractions are held to 0 to 1 and the tick starts 1 before the fill's end,
    // but never below 0: 0.5 fills 100 with the tick at 99, while 0.004 fills 0.8 and the tick
    // stays at 0. NaN counts as an empty rail.
    const Case cases[] = {
        {1.3, 200, 199}, {-0.2, 0, 0}, {0.5, 100, 99}, {0, 0, 0}, {1, 200, 199}, {0.004, 0.8, 0}, {std::nan(""), 0, 0},
    };
    for (const Case& item : cases) {
        const auto rail = MeterGeometry::rail(item.fraction, 200);
        EXPECT_DOUBLE_EQ(rail.fillWidth, item.fill) << item.fraction;
        EXPECT_DOUBLE_EQ(rail.tickX, item.tick) << item.fraction;
    }
}

TEST(Pointer, TrianglePointsRight)
{
    // The tip lies halfway down the square, at y 24; the other two corners share an x and sit 0.4
    // from the top and the bottom.
    const QPolygonF triangle = MeterGeometry::pointerTriangle(QRectF(10, 20, 8, 8));
    ASSERT_EQ(triangle.size(), 3);
    EXPECT_EQ(triangle[0], QPointF(10 + 1.2, 20 + 0.4));
    EXPECT_EQ(triangle[1], QPointF(10 + 7.6, 24));
    EXPECT_EQ(triangle[2], QPointF(10 + 1.2, 20 + 7.6));
}

namespace {

std::vector<QPointF> points(const QPainterPath& path)
{
    std::vector<QPointF> result;
    for (int index = 0; index < path.elementCount(); ++index) result.emplace_back(path.elementAt(index));
    return result;
}

} // namespace

TEST(Glyphs, ScaleWithTheirSquare)
{
    for (DriveKind kind : {DriveKind::internalSSD, DriveKind::thunderbolt, DriveKind::usb, DriveKind::sdCard, DriveKind::other}) {
        const auto small = points(Glyphs::connection(kind, QRectF(0, 0, 16, 16)));
        const auto large = points(Glyphs::connection(kind, QRectF(0, 0, 32, 32)));
        ASSERT_EQ(small.size(), large.size());
        ASSERT_FALSE(small.empty());
        for (std::size_t index = 0; index < small.size(); ++index) {
            EXPECT_NEAR(large[index].x(), 2 * small[index].x(), 1e-9);
            EXPECT_NEAR(large[index].y(), 2 * small[index].y(), 1e-9);
        }
        // Every glyph stays inside its square, its line included.
        const QRectF bounds = Glyphs::connection(kind, QRectF(0, 0, 16, 16)).boundingRect();
        // Half of the 1.3 line falls on each side of the path, so a path between 0.65 and 15.35
        // keeps its stroke within 0 to 16.
        EXPECT_GE(bounds.left(), 0.65);
        EXPECT_LE(bounds.right(), 15.35);
    }
    EXPECT_DOUBLE_EQ(Glyphs::connectionLineWidth(16), 1.3);
    EXPECT_DOUBLE_EQ(Glyphs::connectionLineWidth(32), 2.6);
    EXPECT_DOUBLE_EQ(Glyphs::ejectLineWidth(16), 1.4);

    // The bolt is its six grid points, offset by the square's origin.
    const auto bolt = points(Glyphs::connection(DriveKind::thunderbolt, QRectF(100, 50, 32, 32)));
    // The grid is 16 wide and the square 32, so (9.5, 1.5) lands at (100 + 19, 50 + 3) = (119,
    // 53).
    const QPointF grid[] = {{9.5, 1.5}, {4, 9}, {8, 9}, {6.5, 14.5}, {12, 7}, {8, 7}};
    for (std::size_t index = 0; index < 6; ++index) {
        EXPECT_EQ(bolt[index], QPointF(100 + 2 * grid[index].x(), 50 + 2 * grid[index].y()));
    }
    const auto eject = points(Glyphs::eject(QRectF(0, 0, 16, 16)));
    EXPECT_EQ(eject.front(), QPointF(8, 3));
    EXPECT_EQ(eject.back(), QPointF(13, 12.5));
}
