/*
 * Draws small icons by name, each from a function that works in the units of a 16 by 16 grid and
 * adds its lines to one path and its filled parts to another. A constant table pairs the names
 * with these functions. To paint, the name is looked up, its function fills two empty paths
 * already scaled to the caller's square, and the paths are then stroked and filled in the one
 * colour. Nothing is kept between calls except the set of unknown names already logged, which a
 * mutex guards.
 */
#include "Pelloran/views/kit/Symbols.h"

#include "Pelloran/views/kit/Glyphs.h"
#include "Pelloran/views/kit/Shapes.h"
#include "Support/Logger.h"

#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

#include <array>
#include <cmath>
#include <mutex>
#include <numbers>
#include <set>
#include <utility>
#include <string>

namespace Pelloran::Symbols {

namespace {

// Grid units of a square to points.
struct Grid {
    // In points, in the painter's coordinates. Only its width sets the scale, for both axes, so a
    // rectangle that is not square keeps the icon's proportions and places it from the top left
    // corner.
    QRectF square;
    double unit() const { return square.width() / 16; }
    // Turns a grid position into a point of the painter: in a 24 pt square the unit is 1.5, so (8,
    // 2.2) lands 12 pt right and 3.3 pt down from the corner.
    QPointF at(double a, double b) const { return {square.x() + a * unit(), square.y() + b * unit()}; }
};

// A symbol draws its strokes into `strokes` and its solid parts into `solids`.
using Drawing = void (*)(const Grid&, QPainterPath& strokes, QPainterPath& solids);

void dot(const Grid& grid, QPainterPath& solids, double a, double b, double radius)
{
    solids.addEllipse(grid.at(a, b), radius * grid.unit(), radius * grid.unit());
}

// Starts a subpath of its own, so nothing joins it to what the path held before. The path's
// position stays at the last point, which lets a caller go on from there with quadTo or
// closeSubpath. An empty list adds nothing.
void line(const Grid& grid, QPainterPath& path, std::initializer_list<std::array<double, 2>> points)
{
    bool first = true;
    for (const auto& point : points) {
        if (first) path.moveTo(grid.at(point[0], point[1]));
        else path.lineTo(grid.at(point[0], point[1]));
        first = false;
    }
}

void warningTriangle(const Grid& grid, QPainterPath& strokes, QPainterPath& solids)
{
    line(grid, strokes, {{8, 2.2}, {14.6, 13.8}, {1.4, 13.8}});
    // Has to come before the next line call, since it closes the current subpath only. Closing
    // also gives the apex a round join like the other two corners.
    strokes.closeSubpath();
    line(grid, strokes, {{8, 6.4}, {8, 9.8}});
    dot(grid, solids, 8, 11.9, 0.95);
}

void infoCircle(const Grid& grid, QPainterPath& strokes, QPainterPath& solids)
{
    // The pen is 1.5 units wide, so half of it lies outside the outline: the ring reaches 6.6 +
    // 0.75 = 7.35 units from the centre, within the 8 the square has.
    strokes.addEllipse(grid.at(8, 8), 6.6 * grid.unit(), 6.6 * grid.unit());
    line(grid, strokes, {{8, 7.2}, {8, 11.6}});
    dot(grid, solids, 8, 4.9, 0.95);
}

void gear(const Grid& grid, QPainterPath& strokes, QPainterPath&)
{
    // Eight teeth: the outline steps between an outer and an inner radius.
    constexpr int teeth = 8;
    // A tooth is narrower at its tip than at its foot, which spreads to 0.28 × 1.35 = 0.378
    // radians each side. That must stay below half the step between teeth, π / 8 = 0.393, or the
    // outline would fold back over itself in the gap.
    constexpr double outer = 7.0, inner = 5.3, toothHalf = 0.28; // half a tooth's width, in radians
    for (int tooth = 0; tooth < teeth; ++tooth) {
        // The quarter turn taken off puts the first tooth at the top, as y grows downwards.
        const double centre = tooth * 2 * std::numbers::pi / teeth - std::numbers::pi / 2;
        const double gapMiddle = centre + std::numbers::pi / teeth;
        const auto point = [&](double radius, double angle) {
            return grid.at(8 + radius * std::cos(angle), 8 + radius * std::sin(angle));
        };
        if (tooth == 0) strokes.moveTo(point(inner, centre - toothHalf * 1.35));
        strokes.lineTo(point(outer, centre - toothHalf));
        strokes.lineTo(point(outer, centre + toothHalf));
        strokes.lineTo(point(inner, centre + toothHalf * 1.35));
        strokes.lineTo(point(inner, gapMiddle));
    }
    // The last tooth ends in the middle of the gap before the first one, so the closing line runs
    // along the inner radius to where the outline began.
    strokes.closeSubpath();
    strokes.addEllipse(grid.at(8, 8), 2.3 * grid.unit(), 2.3 * grid.unit());
}

void heartbeat(const Grid& grid, QPainterPath& strokes, QPainterPath&)
{
    // The ends sit 0.8 units from the sides so that the round caps, 0.75 units long, still fit in
    // the square.
    line(grid, strokes, {{0.8, 8.6}, {4.2, 8.6}, {5.9, 3.4}, {8.6, 13.2}, {10.6, 5.8}, {11.9, 8.6}, {15.2, 8.6}});
}

void bell(const Grid& grid, QPainterPath& strokes, QPainterPath&)
{
    // The right half mirrors the left about x = 8: each x on one side is 16 minus its partner, as
    // 3.9 and 12.1. A change to one half needs the same change in the other.
    strokes.moveTo(grid.at(2.4, 12));
    strokes.cubicTo(grid.at(3.8, 10.6), grid.at(3.9, 9.4), grid.at(3.9, 7.2));
    strokes.cubicTo(grid.at(3.9, 4.6), grid.at(5.7, 2.6), grid.at(8, 2.6));
    strokes.cubicTo(grid.at(10.3, 2.6), grid.at(12.1, 4.6), grid.at(12.1, 7.2));
    strokes.cubicTo(grid.at(12.1, 9.4), grid.at(12.2, 10.6), grid.at(13.6, 12));
    // Draws the flat rim at y = 12. The clapper below is a separate open curve and stays unclosed.
    strokes.closeSubpath();
    strokes.moveTo(grid.at(6.3, 13.9));
    strokes.cubicTo(grid.at(6.7, 14.9), grid.at(9.3, 14.9), grid.at(9.7, 13.9));
}

// A bell with a solid dot at its top right: something waits to be allowed.
void bellBadge(const Grid& grid, QPainterPath& strokes, QPainterPath& solids)
{
    bell(grid, strokes, solids);
    // Goes into the solids, which are painted after the strokes, so the dot lies over the bell's
    // outline.
    dot(grid, solids, 12.9, 3.1, 2.1);
}

// A bell crossed out from top left to bottom right: notifications are off.
void bellSlash(const Grid& grid, QPainterPath& strokes, QPainterPath& solids)
{
    bell(grid, strokes, solids);
    line(grid, strokes, {{1.6, 1.6}, {14.4, 14.4}});
}

void externalDrive(const Grid& grid, QPainterPath& strokes, QPainterPath& solids)
{
    const double unit = grid.unit();
    // Grid::at adds the square's origin, so it suits corners only; a size or radius is multiplied
    // by the unit instead. The body is centred across the square, with 1.2 units left on each
    // side.
    strokes.addPath(continuousRoundedRect(QRectF(grid.at(1.2, 4.4), QSizeF(13.6 * unit, 7.6 * unit)), 2.2 * unit));
    line(grid, strokes, {{3.8, 9.4}, {7.6, 9.4}});
    dot(grid, solids, 11.9, 9.4, 0.85);
}

// The drive, lower and narrower, with a plus badge at its top right: mount it again.
void externalDriveBadgePlus(const Grid& grid, QPainterPath& strokes, QPainterPath& solids)
{
    const double unit = grid.unit();
    strokes.addPath(continuousRoundedRect(QRectF(grid.at(1.2, 6.6), QSizeF(11.2 * unit, 7.2 * unit)), 2.0 * unit));
    line(grid, strokes, {{3.6, 11.2}, {6.8, 11.2}});
    dot(grid, solids, 10.0, 11.2, 0.8);
    // The two arms of the plus are 4.8 units long and cross at (12.6, 3.8).
    line(grid, strokes, {{12.6, 1.4}, {12.6, 6.2}});
    line(grid, strokes, {{10.2, 3.8}, {15.0, 3.8}});
}

// A triangle pointing up over a bar: eject.
void eject(const Grid& grid, QPainterPath& strokes, QPainterPath&)
{
    // Glyphs::eject takes the square itself, in points, and not grid units. The qualified name is
    // needed, as plain eject would mean this function.
    strokes.addPath(Glyphs::eject(grid.square));
}

void barChart(const Grid& grid, QPainterPath& strokes, QPainterPath&)
{
    const double unit = grid.unit();
    line(grid, strokes, {{1.2, 14.4}, {14.8, 14.4}});
    // Top and height of each bar add up to 12 (8.6 + 3.4, 3.2 + 8.8, 6.2 + 5.8), so all three end
    // level, 2.4 units above the axis. Change the two numbers together.
    strokes.addRect(QRectF(grid.at(2.6, 8.6), QSizeF(2.4 * unit, 3.4 * unit)));
    strokes.addRect(QRectF(grid.at(6.8, 3.2), QSizeF(2.4 * unit, 8.8 * unit)));
    strokes.addRect(QRectF(grid.at(11, 6.2), QSizeF(2.4 * unit, 5.8 * unit)));
}

// Three waves, one over another.
void waterWaves(const Grid& grid, QPainterPath& strokes, QPainterPath&)
{
    for (const double y : {4.4, 8.0, 11.6}) {
        strokes.moveTo(grid.at(1.4, y));
        // Begins with a crest, as a smaller y is higher. The control points on both sides of (6.5,
        // y) lie on one straight line through it, which keeps the wave smooth where the curves
        // meet.
        strokes.cubicTo(grid.at(3.1, y - 1.8), grid.at(4.8, y - 1.8), grid.at(6.5, y));
        strokes.cubicTo(grid.at(8.2, y + 1.8), grid.at(9.9, y + 1.8), grid.at(11.6, y));
        strokes.cubicTo(grid.at(12.8, y - 1.3), grid.at(13.9, y - 1.5), grid.at(14.6, y - 0.6));
    }
}

// Three bars of different heights, standing on nothing.
void bars(const Grid& grid, QPainterPath& strokes, QPainterPath&)
{
    const double unit = grid.unit();
    // As in barChart, top and height go together: here each pair adds up to 14, the common foot of
    // the bars.
    strokes.addRect(QRectF(grid.at(2.2, 8.4), QSizeF(2.6 * unit, 5.6 * unit)));
    strokes.addRect(QRectF(grid.at(6.7, 2.6), QSizeF(2.6 * unit, 11.4 * unit)));
    strokes.addRect(QRectF(grid.at(11.2, 5.8), QSizeF(2.6 * unit, 8.2 * unit)));
}

// A seal (a circle with a scalloped rim) with a check mark inside.
void checkmarkSeal(const Grid& grid, QPainterPath& strokes, QPainterPath&)
{
    constexpr int lobes = 12;
    // Walks round in 24 steps of 15° from the top, clockwise, with even steps at radius 6.9 and
    // odd ones at 6.0. Step 24 comes back to the start, and closing the path then joins the ends.
    for (int i = 0; i <= 2 * lobes; ++i) {
        const double angle = std::numbers::pi * static_cast<double>(i) / lobes;
        const double radius = i % 2 == 0 ? 6.9 : 6.0;
        const QPointF point = grid.at(8 + radius * std::sin(angle), 8 - radius * std::cos(angle));
        if (i == 0) strokes.moveTo(point);
        else strokes.lineTo(point);
    }
    strokes.closeSubpath();
    line(grid, strokes, {{5.2, 8.2}, {7.2, 10.2}, {10.9, 6.1}});
}

// An open box with an arrow rising out of it.
void squareAndArrowUp(const Grid& grid, QPainterPath& strokes, QPainterPath&)
{
    // Left open at the top: the outline stops at x = 5.6 and x = 10.4, which leaves a gap of 4.8
    // units for the arrow's shaft at x = 8.
    line(grid, strokes, {{5.6, 6.4}, {3.4, 6.4}, {3.4, 14.6}, {12.6, 14.6}, {12.6, 6.4}, {10.4, 6.4}});
    line(grid, strokes, {{8, 10.6}, {8, 1.4}});
    line(grid, strokes, {{5.4, 4}, {8, 1.4}, {10.6, 4}});
}

// Two axes with a line rising and falling across them.
void lineChart(const Grid& grid, QPainterPath& strokes, QPainterPath&)
{
    line(grid, strokes, {{1.6, 1.8}, {1.6, 14.4}, {14.8, 14.4}});
    line(grid, strokes, {{4.2, 10.8}, {7.2, 6.4}, {9.8, 9.2}, {13.8, 3.6}});
}

// Three rows, each a dot and a line.
void bulletList(const Grid& grid, QPainterPath& strokes, QPainterPath& solids)
{
    for (const double y : {3.8, 8.0, 12.2}) {
        dot(grid, solids, 2.6, y, 1.0);
        line(grid, strokes, {{5.8, y}, {14.6, y}});
    }
}

// An open circle turning clockwise, its arrowhead at the top pointing on.
void arrowClockwise(const Grid& grid, QPainterPath& strokes, QPainterPath&)
{
    const double radius = 5.6 * grid.unit();
    const QPointF centre = grid.at(8, 8.6);
    const QRectF circle(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);
    // Qt counts angles in degrees counterclockwise from three o'clock. Without this move, arcTo
    // would first draw a line from the path's current position to the arc.
    strokes.arcMoveTo(circle, 80);
    // Goes from 80° over the left and the bottom to 365°, that is 5°, leaving a 75° gap at the
    // upper right. The arrowhead's tip at (9.7, 3.0) lies just past the arc's start, about (9.0,
    // 3.1), and points into that gap.
    strokes.arcTo(circle, 80, 285);
    line(grid, strokes, {{7.4, 0.9}, {9.7, 3.0}, {7.4, 5.1}});
}

// A flag on its pole, its cloth in squares of two colours.
void flagCheckered(const Grid& grid, QPainterPath& strokes, QPainterPath& solids)
{
    line(grid, strokes, {{3, 14.8}, {3, 1.6}});
    // Three sides only; the pole drawn above is the fourth.
    line(grid, strokes, {{3, 2.2}, {13.6, 2.2}, {13.6, 9.2}, {3, 9.2}});
    const double side = (13.6 - 3) / 3;
    const double height = (9.2 - 2.2) / 2;
    // Three of the six squares, three columns by two rows, are filled so that no two share an
    // edge. The others show only the cloth's outline.
    for (const auto& [column, row] : {std::pair{0, 0}, std::pair{2, 0}, std::pair{1, 1}}) {
        const QPointF corner = grid.at(3 + column * side, 2.2 + row * height);
        solids.addRect(QRectF(corner, QSizeF(side * grid.unit(), height * grid.unit())));
    }
}

// A dial: an arc over a flat base, a needle from the hub toward the upper right.
void gaugeMedium(const Grid& grid, QPainterPath& strokes, QPainterPath& solids)
{
    const double unit = grid.unit();
    strokes.arcMoveTo(QRectF(grid.at(1.4, 3.4), QSizeF(13.2 * unit, 13.2 * unit)), 180);
    // A negative sweep runs clockwise in Qt, so the arc passes over the top. Its box is centred on
    // (8, 10), where the needle starts and the hub sits; move the three together.
    strokes.arcTo(QRectF(grid.at(1.4, 3.4), QSizeF(13.2 * unit, 13.2 * unit)), 180, -180);
    line(grid, strokes, {{8, 10}, {11.2, 6.4}});
    dot(grid, solids, 8, 10, 1.3);
    line(grid, strokes, {{1.4, 13.2}, {14.6, 13.2}});
}

// A numbered list: a small numeral mark before each of three lines.
void listNumber(const Grid& grid, QPainterPath& strokes, QPainterPath&)
{
    // Each numeral is one bent line beside its row, and the rows are 4.6 units apart: the 1 runs
    // from 2.2 to 5.4, so its middle is at 3.8, the height of the first line.
    line(grid, strokes, {{2.2, 2.6}, {3.2, 2.2}, {3.2, 5.4}});
    line(grid, strokes, {{2.2, 7.2}, {4, 7.2}, {2.2, 9.6}, {4.1, 9.6}});
    line(grid, strokes, {{2.2, 11.6}, {4, 11.6}, {3, 12.8}, {4.1, 13.8}, {2.2, 14}});
    line(grid, strokes, {{6.4, 3.8}, {14.6, 3.8}});
    line(grid, strokes, {{6.4, 8.4}, {14.6, 8.4}});
    line(grid, strokes, {{6.4, 13}, {14.6, 13}});
}

// A stethoscope: two ear tubes joined in a U, a tube down and around to the chest piece.
void stethoscope(const Grid& grid, QPainterPath& strokes, QPainterPath& solids)
{
    strokes.moveTo(grid.at(2.6, 1.6));
    strokes.lineTo(grid.at(2.6, 5.6));
    strokes.cubicTo(grid.at(2.6, 8.6), grid.at(8.8, 8.6), grid.at(8.8, 5.6));
    strokes.lineTo(grid.at(8.8, 1.6));
    // Starts at the lowest point of the U: halfway along, the curve above is at x = 5.7 and y =
    // (5.6 + 3 × 8.6 + 3 × 8.6 + 5.6) / 8 = 7.85.
    strokes.moveTo(grid.at(5.7, 7.9));
    strokes.lineTo(grid.at(5.7, 11.2));
    strokes.cubicTo(grid.at(5.7, 14.6), grid.at(12, 14.6), grid.at(12, 11.2));
    // Ends at the rim of the chest piece, whose lowest point is 7.8 + 1.9 = 9.7.
    strokes.lineTo(grid.at(12, 9.6));
    strokes.addEllipse(grid.at(12, 7.8), 1.9 * grid.unit(), 1.9 * grid.unit());
    dot(grid, solids, 2.6, 1.6, 0.8);
    dot(grid, solids, 8.8, 1.6, 0.8);
}

void stopwatch(const Grid& grid, QPainterPath& strokes, QPainterPath&)
{
    strokes.addEllipse(grid.at(8, 9.2), 5.6 * grid.unit(), 5.6 * grid.unit());
    line(grid, strokes, {{8, 9.2}, {8, 6.2}});
    line(grid, strokes, {{6.6, 1.6}, {9.4, 1.6}});
    // The stem ends at 3.6, exactly the top of the dial (9.2 − 5.6).
    line(grid, strokes, {{8, 1.6}, {8, 3.6}});
}

void circlingArrows(const Grid& grid, QPainterPath& strokes, QPainterPath&)
{
    const QRectF ring(grid.at(2.4, 2.4), grid.at(13.6, 13.6));
    strokes.arcMoveTo(ring, 20);
    // Two arcs of 140° leave gaps of 40° at the left and right, and an arrowhead sits in each gap
    // at the end of its arc. The second arrowhead is the first one turned by half a turn about (8,
    // 8): each coordinate is 16 minus its partner.
    strokes.arcTo(ring, 20, 140);
    strokes.arcMoveTo(ring, 200);
    strokes.arcTo(ring, 200, 140);
    line(grid, strokes, {{0.8, 5.2}, {2.6, 7.6}, {4.9, 5.7}});
    line(grid, strokes, {{15.2, 10.8}, {13.4, 8.4}, {11.1, 10.3}});
}

void stack3D(const Grid& grid, QPainterPath& strokes, QPainterPath&)
{
    line(grid, strokes, {{8, 1.8}, {14.2, 4.9}, {8, 8}, {1.8, 4.9}});
    strokes.closeSubpath();
    // Only the top sheet is a closed shape. The lower two are just their front edges, so nothing
    // hidden behind the top sheet has to be erased.
    line(grid, strokes, {{1.8, 8.1}, {8, 11.2}, {14.2, 8.1}});
    line(grid, strokes, {{1.8, 11.1}, {8, 14.2}, {14.2, 11.1}});
}

void lockShield(const Grid& grid, QPainterPath& strokes, QPainterPath& solids)
{
    line(grid, strokes, {{8, 1.4}, {13.6, 3.4}, {13.6, 8}});
    // Carries on from (13.6, 8), where the line above left the path, so no other subpath may be
    // started in between.
    strokes.quadTo(grid.at(13.2, 12.6), grid.at(8, 14.8));
    strokes.quadTo(grid.at(2.8, 12.6), grid.at(2.4, 8));
    line(grid, strokes, {{2.4, 8}, {2.4, 3.4}, {8, 1.4}});
    solids.addRoundedRect(QRectF(grid.at(5.6, 7.6), grid.at(10.4, 11.4)), 0.6 * grid.unit(), 0.6 * grid.unit());
    // The shackle is a whole ring. Its foot, at 6.9 + 1.5 = 8.4, reaches below the body's top at
    // 7.6, where the solid body painted later covers it, so only the arch shows.
    strokes.addEllipse(grid.at(8, 6.9), 1.5 * grid.unit(), 1.5 * grid.unit());
}

void exclamationShield(const Grid& grid, QPainterPath& strokes, QPainterPath& solids)
{
    // The outline has the same coordinates as the one in lockShield; change both to keep the two
    // shields alike.
    line(grid, strokes, {{8, 1.4}, {13.6, 3.4}, {13.6, 8}});
    strokes.quadTo(grid.at(13.2, 12.6), grid.at(8, 14.8));
    strokes.quadTo(grid.at(2.8, 12.6), grid.at(2.4, 8));
    line(grid, strokes, {{2.4, 8}, {2.4, 3.4}, {8, 1.4}});
    line(grid, strokes, {{8, 4.8}, {8, 8.8}});
    dot(grid, solids, 8, 11, 0.95);
}

void checkmark(const Grid& grid, QPainterPath& strokes, QPainterPath&)
{
    line(grid, strokes, {{2.6, 8.6}, {6.4, 12.2}, {13.6, 3.8}});
}

void xmark(const Grid& grid, QPainterPath& strokes, QPainterPath&)
{
    line(grid, strokes, {{3.6, 3.6}, {12.4, 12.4}});
    line(grid, strokes, {{12.4, 3.6}, {3.6, 12.4}});
}

void checkmarkCircle(const Grid& grid, QPainterPath& strokes, QPainterPath&)
{
    // The same ring as in infoCircle, so the two icons match in size.
    strokes.addEllipse(grid.at(8, 8), 6.6 * grid.unit(), 6.6 * grid.unit());
    line(grid, strokes, {{5, 8.2}, {7.2, 10.4}, {11.2, 5.8}});
}

void trophy(const Grid& grid, QPainterPath& strokes, QPainterPath& solids)
{
    QPainterPath cup;
    cup.moveTo(grid.at(4, 1.8));
    cup.lineTo(grid.at(12, 1.8));
    cup.lineTo(grid.at(12, 5.6));
    cup.quadTo(grid.at(12, 9.8), grid.at(8, 10));
    cup.quadTo(grid.at(4, 9.8), grid.at(4, 5.6));
    cup.closeSubpath();
    solids.addPath(cup);
    solids.addRect(QRectF(grid.at(7.1, 9.6), grid.at(8.9, 12.4)));
    solids.addRoundedRect(QRectF(grid.at(4.6, 12.4), grid.at(11.4, 14.4)), 0.6 * grid.unit(), 0.6 * grid.unit());
    // Each handle starts on the cup's side, and its curve goes on from the line's last point. The
    // second mirrors the first about x = 8.
    line(grid, strokes, {{4, 3}, {1.8, 3}, {1.8, 4.6}});
    strokes.quadTo(grid.at(1.8, 7.2), grid.at(4.4, 7.4));
    line(grid, strokes, {{12, 3}, {14.2, 3}, {14.2, 4.6}});
    strokes.quadTo(grid.at(14.2, 7.2), grid.at(11.6, 7.4));
}

void arrowCounterclockwise(const Grid& grid, QPainterPath& strokes, QPainterPath&)
{
    const QRectF ring(grid.at(2.2, 2.2), grid.at(13.8, 13.8));
    strokes.arcMoveTo(ring, 110);
    strokes.arcTo(ring, 110, 290);
    line(grid, strokes, {{2.4, 1.8}, {5.5, 2.8}, {4.4, 5.9}});
}

void arrowDownToLine(const Grid& grid, QPainterPath& strokes, QPainterPath&)
{
    line(grid, strokes, {{8, 1.6}, {8, 11}});
    line(grid, strokes, {{4.2, 7.4}, {8, 11.2}, {11.8, 7.4}});
    line(grid, strokes, {{2.6, 14.4}, {13.4, 14.4}});
}

void arrowUpToLine(const Grid& grid, QPainterPath& strokes, QPainterPath&)
{
    // arrowDownToLine turned upside down: each y is 16 minus the one there.
    line(grid, strokes, {{8, 14.4}, {8, 5}});
    line(grid, strokes, {{4.2, 8.6}, {8, 4.8}, {11.8, 8.6}});
    line(grid, strokes, {{2.6, 1.6}, {13.4, 1.6}});
}

void arrowDown(const Grid& grid, QPainterPath& strokes, QPainterPath&)
{
    line(grid, strokes, {{8, 2}, {8, 14}});
    line(grid, strokes, {{3.6, 9.6}, {8, 14}, {12.4, 9.6}});
}

void arrowUp(const Grid& grid, QPainterPath& strokes, QPainterPath&)
{
    // arrowDown turned upside down in the same way, with 16 minus each y.
    line(grid, strokes, {{8, 14}, {8, 2}});
    line(grid, strokes, {{3.6, 6.4}, {8, 2}, {12.4, 6.4}});
}

// A 3 × 3 grid of cells with one corner cell filled.
void cellGrid(const Grid& grid, QPainterPath& strokes, QPainterPath& solids, int filledRow, int filledColumn)
{
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            // Cells are 3.6 units wide and start 4.6 apart, so the last one ends at 5.2 + 2 × 4.6
            // = 14.4, leaving the same 1.6 margin as at the start. Rows and columns count from 0.
            const QRectF cell(grid.at(1.6 + column * 4.6, 1.6 + row * 4.6), grid.at(5.2 + column * 4.6, 5.2 + row * 4.6));
            if (row == filledRow && column == filledColumn) solids.addRoundedRect(cell, 0.5 * grid.unit(), 0.5 * grid.unit());
            else strokes.addRoundedRect(cell, 0.5 * grid.unit(), 0.5 * grid.unit());
        }
    }
}

void gridTopLeft(const Grid& grid, QPainterPath& strokes, QPainterPath& solids) { cellGrid(grid, strokes, solids, 0, 0); }

void gridBottomRight(const Grid& grid, QPainterPath& strokes, QPainterPath& solids)
{
    cellGrid(grid, strokes, solids, 2, 2);
}

struct Entry {
    std::string_view name;
    Drawing drawing;
};

// The size must equal the number of rows. Too many rows do not compile, but too few leave entries
// with an empty name and a null function, which a search for an empty name would find and paint
// would call.
constexpr std::array<Entry, 38> table{{
    {"exclamationmark.triangle", warningTriangle},
    {"info.circle", infoCircle},
    {"gearshape", gear},
    {"waveform.path.ecg", heartbeat},
    {"bell", bell},
    {"bell.badge", bellBadge},
    {"bell.slash", bellSlash},
    {"externaldrive", externalDrive},
    {"externaldrive.badge.plus", externalDriveBadgePlus},
    {"eject", eject},
    {"chart.bar.xaxis", barChart},
    {"checkmark.seal", checkmarkSeal},
    {"square.and.arrow.up", squareAndArrowUp},
    {"chart.xyaxis.line", lineChart},
    {"list.bullet", bulletList},
    {"arrow.clockwise", arrowClockwise},
    {"flag.checkered", flagCheckered},
    {"water.waves", waterWaves},
    {"chart.bar", bars},
    {"gauge.medium", gaugeMedium},
    {"list.number", listNumber},
    {"stethoscope", stethoscope},
    {"stopwatch", stopwatch},
    {"arrow.triangle.2.circlepath", circlingArrows},
    {"square.stack.3d.up", stack3D},
    {"lock.shield", lockShield},
    {"exclamationmark.shield", exclamationShield},
    {"checkmark", checkmark},
    {"xmark", xmark},
    {"checkmark.circle", checkmarkCircle},
    {"trophy.fill", trophy},
    {"arrow.counterclockwise", arrowCounterclockwise},
    {"arrow.down.to.line", arrowDownToLine},
    {"arrow.up.to.line", arrowUpToLine},
    {"arrow.down", arrowDown},
    {"arrow.up", arrowUp},
    {"square.grid.3x3.topleft.filled", gridTopLeft},
    {"square.grid.3x3.bottomright.filled", gridBottomRight},
}};

// Compares whole names, case included, and the first match wins, so a second row with the same
// name would never be drawn. The pointer leads into the constant table and stays valid.
const Entry* find(std::string_view name)
{
    for (const Entry& entry : table) {
        if (entry.name == name) return &entry;
    }
    return nullptr;
}

void reportUnknown(std::string_view name)
{
    // Lets paint meet unknown names on several threads at once; the lock is held through the
    // logging too.
    static std::mutex mutex;
    // Owns copies of the names, since a caller's view may end before the next call. It grows by
    // one for each new unknown name.
    static std::set<std::string, std::less<>> reported;
    const std::lock_guard lock(mutex);
    if (reported.insert(std::string(name)).second) Support::Logger("kit").error("no symbol named {}", name);
}

} // namespace

// Unlike paint, asking here logs nothing about an unknown name.
bool exists(std::string_view name) { return find(name) != nullptr; }

// In the table's order. The views point at string literals, so they outlive the vector.
std::vector<std::string_view> names()
{
    std::vector<std::string_view> result;
    for (const Entry& entry : table) result.push_back(entry.name);
    return result;
}

// For 12 pt text this gives 13.8 pt.
double side(double points) { return points * 1.15; }

void paint(QPainter& painter, std::string_view name, const QRectF& square, const QColor& color)
{
    const Entry* entry = find(name);
    // Leaves before the painter is touched.
    if (!entry) {
        reportUnknown(name);
        return;
    }
    const Grid grid{square};
    QPainterPath strokes, solids;
    entry->drawing(grid, strokes, solids);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The line's width grows with the icon: 1.5 pt in a 16 pt square, 2.25 pt in one of 24 pt.
    painter.setPen(QPen(color, 1.5 * grid.unit(), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // Without this, a brush the caller had set would fill the closed outlines, such as the ring of
    // infoCircle.
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(strokes);
    // With the pen still on, each solid part would grow by half a line's width all round.
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawPath(solids);
    painter.restore();
}

} // namespace Pelloran::Symbols
