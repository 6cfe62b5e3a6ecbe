#include "Pelloran/views/kit/AnimatedValue.h"
#include "Pelloran/views/kit/ButtonLook.h"
#include "Pelloran/views/kit/Glyphs.h"
#include "Pelloran/views/kit/MeterGeometry.h"
#include "Pelloran/views/kit/Palette.h"
#include "Pelloran/views/kit/Rail.h"
#include "Pelloran/views/kit/SignalMeter.h"

#include "Support/Clock.h"

#include <gtest/gtest.h>

#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtGui/QPolygonF>

#include <cmath>

using namespace Pelloran;

TEST(SignalMeter, LightsOneBarFewerPerTierDown)
{
    const int lit[] = {5, 4, 3, 2, 1, 0};
    for (std::size_t index = 0; index < allTiers.size(); ++index) EXPECT_EQ(MeterGeometry::litBars(allTiers[index]), lit[index]);
}

TEST(SignalMeter, BarsScaleTogether)
{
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
    EXPECT_EQ(MeterGeometry::bars(1, {2})[4].height, 14);
    EXPECT_DOUBLE_EQ(MeterGeometry::barDelaySeconds(3), 0.12);
}

TEST(SignalMeter, SpeaksItsTierAndLitBars)
{
    const Palette palette(ColorScheme::light);
    SignalMeter limited(Tier::limited, signal(Tier::limited, ColorScheme::light).color(), palette, true);
    EXPECT_EQ(limited.accessibleName(), QStringLiteral("Limited, signal 0 of 5"));
    limited.setTier(Tier::warning, signal(Tier::warning, ColorScheme::light).color(), false);
    EXPECT_EQ(limited.accessibleName(), QStringLiteral("Warning, signal 3 of 5"));
    SignalMeter bars(Tier::healthy, QColor(Qt::red), palette, false);
    EXPECT_EQ(bars.sizeHint(), QSize(23, 14));
    SignalMeter doubled(Tier::healthy, QColor(Qt::red), palette, false, 2);
    EXPECT_EQ(doubled.sizeHint(), QSize(46, 28));
}

namespace {

bool sameColour(const QColor& a, const QColor& b, double tolerance = 0.002)
{
    return std::abs(a.redF() - b.redF()) <= tolerance && std::abs(a.greenF() - b.greenF()) <= tolerance &&
           std::abs(a.blueF() - b.blueF()) <= tolerance && std::abs(a.alphaF() - b.alphaF()) <= tolerance;
}

// Whether a colour lies on the straight way from one colour to another, strictly between them.
bool between(const QColor& colour, const QColor& from, const QColor& to)
{
    double t = -1;
    for (const auto& [c, f, e] : {std::tuple{colour.redF(), from.redF(), to.redF()},
                                  std::tuple{colour.greenF(), from.greenF(), to.greenF()},
                                  std::tuple{colour.blueF(), from.blueF(), to.blueF()},
                                  std::tuple{colour.alphaF(), from.alphaF(), to.alphaF()}}) {
        if (std::abs(e - f) < 0.02) {
            if (std::abs(c - f) > 0.01) return false;
            continue;
        }
        const double here = (c - f) / (e - f);
        if (t < 0) t = here;
        else if (std::abs(here - t) > 0.02) return false;
    }
    return t > 0.01 && t < 0.99;
}

std::chrono::milliseconds ms(int value) { return std::chrono::milliseconds(value); }

} // namespace

TEST(SignalMeter, ATierChangeRipplesFromTheLeftFromTheColoursShown)
{
    Support::ManualClock clock;
    const ScopedAnimationClock animations(clock);
    const Palette palette(ColorScheme::dark);
    const QColor violet = signal(Tier::healthy, ColorScheme::dark).color();
    const QColor red = signal(Tier::failing, ColorScheme::dark).color();
    SignalMeter meter(Tier::healthy, violet, palette, false);
    meter.setTier(Tier::failing, red);

    // At the change nothing has moved yet: no bar snaps to the new colour.
    for (int bar = 0; bar < 5; ++bar) EXPECT_TRUE(sameColour(meter.barColor(bar), violet)) << bar;

    // 30 ms in only the first bar is on its way; the others wait their turn.
    clock.advance(ms(30));
    EXPECT_TRUE(between(meter.barColor(0), violet, red));
    for (int bar = 1; bar < 5; ++bar) EXPECT_TRUE(sameColour(meter.barColor(bar), violet)) << bar;

    // 100 ms in, bars 0 to 2 move; a bar going out fades from violet to the
    // faint wash and never shows the new red on the way.
    clock.advance(ms(70));
    EXPECT_TRUE(between(meter.barColor(1), violet, red));
    EXPECT_TRUE(between(meter.barColor(2), violet, palette.inkFaint));
    EXPECT_TRUE(sameColour(meter.barColor(3), violet));
    EXPECT_TRUE(sameColour(meter.barColor(4), violet));
    // Each bar is further along than the one to its right.
    const auto progress = [&](int bar, const QColor& to) {
        return (meter.barColor(bar).greenF() - violet.greenF()) / (to.greenF() - violet.greenF());
    };
    EXPECT_GT(progress(0, red), progress(1, red));

    // Retargeted mid-way (back to healthy), each bar sets off from where it stands.
    const QColor third = meter.barColor(2);
    meter.setTier(Tier::healthy, violet);
    EXPECT_TRUE(sameColour(meter.barColor(2), third));
    clock.advance(ms(2000));
    for (int bar = 0; bar < 5; ++bar) EXPECT_TRUE(sameColour(meter.barColor(bar), violet)) << bar;

    // Settled on failing: two bars red, three faint.
    meter.setTier(Tier::failing, red);
    clock.advance(ms(2000));
    EXPECT_TRUE(sameColour(meter.barColor(0), red));
    EXPECT_TRUE(sameColour(meter.barColor(1), red));
    for (int bar = 2; bar < 5; ++bar) EXPECT_TRUE(sameColour(meter.barColor(bar), palette.inkFaint)) << bar;

    // Without animation, and on a change of theme, the bars jump.
    meter.setTier(Tier::watch, Qt::yellow, false);
    EXPECT_TRUE(sameColour(meter.barColor(3), Qt::yellow));
    EXPECT_TRUE(sameColour(meter.barColor(4), palette.inkFaint));
    const Palette light(ColorScheme::light);
    meter.setTheme(light);
    EXPECT_TRUE(sameColour(meter.barColor(4), light.inkFaint));
}

TEST(Rail, ClampsTheFillAndKeepsTheTickOnItsEnd)
{
    struct Case {
        double fraction;
        double fill, tick;
    };
    const Case cases[] = {
        {1.3, 200, 199}, {-0.2, 0, 0}, {0.5, 100, 99}, {0, 0, 0}, {1, 200, 199}, {0.004, 0.8, 0}, {std::nan(""), 0, 0},
    };
    for (const Case& item : cases) {
        const auto rail = MeterGeometry::rail(item.fraction, 200);
        EXPECT_DOUBLE_EQ(rail.fillWidth, item.fill) << item.fraction;
        EXPECT_DOUBLE_EQ(rail.tickX, item.tick) << item.fraction;
    }
}

// The end tick of a full rail reaches past the rail's trailing edge (its
// left in a right-to-left layout) by half its width, drawn there without
// taking room.
TEST(Rail, AFullRailShowsItsWholeTickPastItsEdgeWithoutTakingRoom)
{
    const Palette palette(ColorScheme::light);
    for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        // The trailing edge in device pixels, and the way out of the rail there.
        const int edge = direction == Qt::RightToLeft ? 20 * 2 : (20 + 200) * 2;
        const int out = direction == Qt::RightToLeft ? -1 : 1;
        for (double fraction : {1.0, 1.3, 0.5}) {
            SCOPED_TRACE(std::to_string(fraction) + (direction == Qt::RightToLeft ? " right to left" : ""));
            QWidget parent;
            parent.setLayoutDirection(direction);
            parent.resize(260, 40);
            auto* rail = new Rail(fraction, palette, false, &parent);
            rail->setGeometry(20, 14, 200, 12);
            QImage image(parent.size() * 2, QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(2);
            image.fill(palette.window);
            parent.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
            // The tick's trailing half, the last point past the edge, lies outside the rail.
            const QColor outside = image.pixelColor(edge + out, 20 * 2);
            const QColor inside = image.pixelColor(edge - out, 20 * 2);
            if (fraction >= 1) {
                EXPECT_TRUE(sameColour(inside, palette.ink, 0.01));
                EXPECT_TRUE(sameColour(outside, palette.ink, 0.01));
            } else {
                EXPECT_TRUE(sameColour(outside, palette.window, 0.01));
            }
            // Nothing lands further out than the half tick.
            EXPECT_TRUE(sameColour(image.pixelColor(edge + 2 * out + out, 20 * 2), palette.window, 0.01));
            EXPECT_EQ(rail->width(), 200);
        }
    }
    EXPECT_DOUBLE_EQ(MeterGeometry::railOverhang, 1);
    EXPECT_EQ(tickRect(QRectF(0, 0, 200, 12), 1.3), QRectF(199, 0, 2, 12));
}

// A rail fills from its leading edge: in a right-to-left layout it is drawn
// as the left-to-right one seen in a mirror, fill, fade and tick.
TEST(Rail, FillsFromTheLeadingEdge)
{
    const Palette palette(ColorScheme::light);
    for (const bool hatched : {false, true}) {
        const auto drawn = [&](Qt::LayoutDirection direction) {
            QWidget parent;
            parent.setLayoutDirection(direction);
            parent.resize(200, 12);
            auto* rail = new Rail(0.3, palette, hatched, &parent);
            rail->setGeometry(0, 0, 200, 12);
            QImage image(parent.size() * 2, QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(2);
            image.fill(palette.window);
            parent.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
            return image;
        };
        const QImage leftToRight = drawn(Qt::LeftToRight);
        const QImage rightToLeft = drawn(Qt::RightToLeft);
        const QImage mirrored = leftToRight.mirrored(true, false);
        int differing = 0;
        for (int y = 0; y < rightToLeft.height(); ++y) {
            for (int x = 0; x < rightToLeft.width(); ++x) {
                if (!sameColour(rightToLeft.pixelColor(x, y), mirrored.pixelColor(x, y), 0.02)) ++differing;
            }
        }
        EXPECT_EQ(differing, 0) << (hatched ? "hatched" : "plain");
        const int quarter = rightToLeft.width() / 4;
        EXPECT_FALSE(sameColour(rightToLeft.pixelColor(rightToLeft.width() - quarter, 12), rightToLeft.pixelColor(quarter, 12), 0.05))
            << "the fill at the right, the bare track at the left";
    }
}

TEST(Pointer, TrianglePointsRight)
{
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
        EXPECT_GE(bounds.left(), 0.65);
        EXPECT_LE(bounds.right(), 15.35);
    }
    EXPECT_DOUBLE_EQ(Glyphs::connectionLineWidth(16), 1.3);
    EXPECT_DOUBLE_EQ(Glyphs::connectionLineWidth(32), 2.6);
    EXPECT_DOUBLE_EQ(Glyphs::ejectLineWidth(16), 1.4);

    // The bolt is its six grid points, offset by the square's origin.
    const auto bolt = points(Glyphs::connection(DriveKind::thunderbolt, QRectF(100, 50, 32, 32)));
    const QPointF grid[] = {{9.5, 1.5}, {4, 9}, {8, 9}, {6.5, 14.5}, {12, 7}, {8, 7}};
    for (std::size_t index = 0; index < 6; ++index) {
        EXPECT_EQ(bolt[index], QPointF(100 + 2 * grid[index].x(), 50 + 2 * grid[index].y()));
    }
    const auto eject = points(Glyphs::eject(QRectF(0, 0, 16, 16)));
    EXPECT_EQ(eject.front(), QPointF(8, 3));
    EXPECT_EQ(eject.back(), QPointF(13, 12.5));
}
