/*
 * Pins the geometry of the falcon outline and the way the logo fits that path into a rectangle.
 * The outline is cut into subpaths, and the checks then rely on their order, counted from 0: body,
 * three holes, island, separate piece. Turn direction, containment and point probes together show
 * that the shape fills alike under both fill rules. The last test compares fitted paths with the
 * width and height that the bounds test measures.
 */
#include "Pelloran/views/kit/FalconLogo.h"
#include "Pelloran/views/kit/FalconOutline.h"

#include <gtest/gtest.h>

#include <QtGui/QPainterPath>

#include <cmath>
#include <thread>
#include <vector>

using namespace Pelloran;

namespace {

// The outline's subpaths, split at each move.
std::vector<QPainterPath> subpaths(const QPainterPath& path)
{
    std::vector<QPainterPath> result;
    for (int index = 0; index < path.elementCount(); ++index) {
        const QPainterPath::Element element = path.elementAt(index);
        switch (element.type) {
        case QPainterPath::MoveToElement:
            // Each later line or curve goes to back(), so a move has to come first; QPainterPath
            // begins its elements with one.
            result.emplace_back();
            result.back().moveTo(element);
            break;
        case QPainterPath::LineToElement: result.back().lineTo(element); break;
        case QPainterPath::CurveToElement: {
            // A cubic takes three elements in a row: this one holds the first control point, the
            // next two the second control point and the end. A curve at index 1 reads 1, 2 and 3;
            // adding 2 here and 1 in the loop goes on at 4.
            const QPointF c1 = element, c2 = path.elementAt(index + 1), end = path.elementAt(index + 2);
            result.back().cubicTo(c1, c2, end);
            index += 2;
            break;
        }
        case QPainterPath::CurveToDataElement: ADD_FAILURE() << "stray curve data"; break;
        }
    }
    return result;
}

// Signed area of a flattened subpath in screen coordinates (y down):
// negative runs counter-clockwise on screen, positive clockwise.
double signedArea(const QPainterPath& subpath)
{
    const QPolygonF polygon = subpath.toFillPolygon();
    double sum = 0;
    // Shoelace sum, the modulo joining the last point to the first. The unit square (0,0), (1,0),
    // (1,1), (0,1) runs clockwise on screen and sums to 2, an area of +1.
    for (int index = 0; index < polygon.size(); ++index) {
        const QPointF a = polygon[index], b = polygon[(index + 1) % polygon.size()];
        sum += a.x() * b.y() - b.x() * a.y();
    }
    return sum / 2;
}

// Takes the path by value, so setting the rule leaves the shared outline as it was.
bool containsWith(QPainterPath path, Qt::FillRule rule, QPointF point)
{
    path.setFillRule(rule);
    return path.contains(point);
}

} // namespace

TEST(FalconOutline, SixClosedSubpathsWithTheirRolesAndTurns)
{
    const auto parts = subpaths(falconOutline());
    // Stops the test here on another count, since the indices below reach parts[5].
    ASSERT_EQ(parts.size(), 6u);
    for (const auto& part : parts) {
        const QPainterPath::Element first = part.elementAt(0), last = part.elementAt(part.elementCount() - 1);
        EXPECT_EQ(QPointF(first), QPointF(last)) << "every subpath closes";
    }
    // Body, island and separate piece counter-clockwise; the three holes clockwise.
    const bool counterClockwise[] = {true, false, false, false, true, true};
    for (std::size_t index = 0; index < parts.size(); ++index) {
        EXPECT_EQ(signedArea(parts[index]) < 0, counterClockwise[index]) << "subpath " << index + 1;
    }
    // The holes and the island lie inside the body; the piece lies outside it.
    const QPainterPath& body = parts[0];
    // Here the body is its outer contour alone, with no holes cut from it, so it can contain them.
    for (std::size_t index : {1u, 2u, 3u, 4u}) EXPECT_TRUE(body.contains(parts[index])) << index + 1;
    EXPECT_TRUE(parts[3].contains(parts[4])) << "the island lies in the third hole";
    EXPECT_FALSE(body.intersects(parts[5]));
    for (std::size_t a = 1; a < 4; ++a) {
        for (std::size_t b = a + 1; b < 4; ++b) EXPECT_FALSE(parts[a].intersects(parts[b])) << a + 1 << " and " << b + 1;
    }
    // The piece sits in the lower left of the body's bounds.
    const QRectF bodyBounds = body.boundingRect(), pieceBounds = parts[5].boundingRect();
    EXPECT_TRUE(bodyBounds.contains(pieceBounds));
    EXPECT_LT(pieceBounds.center().x(), bodyBounds.center().x());
    EXPECT_GT(pieceBounds.center().y(), bodyBounds.center().y());
}

TEST(FalconOutline, TightBoundsAreNotTheControlPointBounds)
{
    const QRectF bounds = falconOutline().boundingRect();
    EXPECT_NEAR(bounds.left(), 46.2, 0.005);
    EXPECT_NEAR(bounds.right(), 978.56, 0.005);
    EXPECT_NEAR(bounds.top(), 196.0, 0.005);
    EXPECT_NEAR(bounds.bottom(), 826.0, 0.005);
    EXPECT_NEAR(bounds.center().x(), 512.4, 0.05);
    EXPECT_NEAR(bounds.center().y(), 511.0, 0.05);
    // A control point reaches past the curve's own extreme.
    EXPECT_NEAR(falconOutline().controlPointRect().right(), 978.8, 1e-9);
}

TEST(FalconOutline, MadeOfMovesLinesAndCurvesOnATenthGrid)
{
    const QPainterPath& outline = falconOutline();
    int moves = 0;
    for (int index = 0; index < outline.elementCount(); ++index) {
        const QPainterPath::Element element = outline.elementAt(index);
        if (element.type == QPainterPath::MoveToElement) ++moves;
        // Control points are elements too, so they must also keep to the grid and to 0 to 1024.
        for (double value : {element.x, element.y}) {
            EXPECT_GE(value, 0);
            EXPECT_LE(value, 1024);
            EXPECT_NEAR(value * 10, std::round(value * 10), 1e-6) << value;
        }
    }
    EXPECT_EQ(moves, 6);
    EXPECT_EQ(outline.fillRule(), Qt::OddEvenFill);
}

// The rules agree because the turns alternate. Counting the body's turn as 1, the winding is 1 in
// the body, 1 - 1 = 0 in a hole and 1 - 1 + 1 = 1 on the island; odd-even counts 1, 2 and 3
// contours there.
TEST(FalconOutline, HolesAreEmptyAndTheIslandIsFilledUnderBothRules)
{
    const auto parts = subpaths(falconOutline());
    const struct {
        const char* what;
        QPointF point;
        bool filled;
    } probes[] = {
        {"middle of hole 2", parts[1].boundingRect().center() + QPointF(-60, 40), false},
        {"middle of hole 4, left of the island", QPointF(760, 480), false},
        {"island", parts[4].boundingRect().center(), true},
        {"separate piece", QPointF(300, 680), true},
        {"body", QPointF(300, 400), true},
        {"between body and piece", QPointF(200, 540), false},
        {"outside", QPointF(20, 20), false},
    };
    for (const auto& probe : probes) {
        EXPECT_EQ(containsWith(falconOutline(), Qt::OddEvenFill, probe.point), probe.filled) << probe.what;
        EXPECT_EQ(containsWith(falconOutline(), Qt::WindingFill, probe.point), probe.filled) << probe.what;
    }
    EXPECT_FALSE(parts[1].contains(QPointF(760, 480)));
    EXPECT_TRUE(parts[3].contains(QPointF(760, 480))) << "the probe lies in hole 4";
}

TEST(FalconOutline, BuiltOnceForEveryThread)
{
    // Sized before the threads start, so each writes only its own element and nothing reallocates;
    // the joins come before the reads.
    std::vector<const QPainterPath*> seen(8, nullptr);
    std::vector<std::thread> threads;
    for (std::size_t index = 0; index < seen.size(); ++index) {
        threads.emplace_back([&seen, index] { seen[index] = &falconOutline(); });
    }
    for (auto& thread : threads) thread.join();
    for (const QPainterPath* path : seen) EXPECT_EQ(path, &falconOutline());
}

TEST(FalconLogo, FitsByTheShorterSideAndCentres)
{
    // The outline is 932.36 by 630, so height limits here: 100 / 630 is less than 200 / 932.36,
    // and the width comes to about 148.
    const QRectF wide = FalconLogo::fittedPath(QRectF(0, 0, 200, 100)).boundingRect();
    EXPECT_NEAR(wide.height(), 100, 1e-6);
    EXPECT_NEAR(wide.width(), 100 * 932.36 / 630.0, 0.01);
    EXPECT_NEAR(wide.center().x(), 100, 1e-6);
    EXPECT_NEAR(wide.center().y(), 50, 1e-6);

    // Width limits here, and the spare height is split evenly: the centre is 20 + 300 / 2 = 170.
    const QRectF tall = FalconLogo::fittedPath(QRectF(10, 20, 100, 300)).boundingRect();
    EXPECT_NEAR(tall.width(), 100, 1e-6);
    EXPECT_NEAR(tall.center().y(), 170, 1e-6);

    // No flip: the beak, the outline's rightmost point, stays on the right and
    // the talon at the bottom.
    const QPainterPath fitted = FalconLogo::fittedPath(QRectF(0, 0, 200, 100));
    const QPointF talon = fitted.elementAt(0); // the body starts at its lowest point
    // In this rectangle 100 is both the bottom edge and the horizontal middle, so the two checks
    // catch a flip in either direction.
    EXPECT_NEAR(talon.y(), 100, 0.05);
    EXPECT_GT(talon.x(), 100);
}
