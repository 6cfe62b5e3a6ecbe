/*
 * Builds the line symbols for a drive's kind of connection and for ejecting, as paths without pen
 * or colour. Each builder makes a grid from the target rectangle, adds its strokes in grid units
 * through the small helpers and returns the finished path. The line widths come from the same
 * sixteenth of the width, so a caller that passes the width of the same rectangle gets strokes
 * that grow with the symbol.
 */
#include "Pelloran/views/kit/Glyphs.h"

#include "Pelloran/views/kit/Shapes.h"

#include <QtGui/QPainterPath>

#include <initializer_list>

namespace Pelloran::Glyphs {

namespace {

// Grid units to points for a rectangle's origin and width.
struct Grid {
    double x0, y0, unit;

    QPointF at(double a, double b) const { return {x0 + a * unit, y0 + b * unit}; }
    QRectF rect(double a, double b, double width, double height) const
    {
        return {at(a, b), QSizeF(width * unit, height * unit)};
    }
};

// The height is never read. A rectangle 32 wide at (10, 20) has a unit of 2, so grid point (8,
// 2.5) lands at (26, 25).
Grid gridOf(const QRectF& rect) { return {rect.x(), rect.y(), rect.width() / 16}; }

// Takes its points in grid units. Every call starts with a move, so strokes added to one path are
// not joined to each other; `closed` adds the side back to the first point.
void polyline(QPainterPath& path, const Grid& grid, std::initializer_list<QPointF> points, bool closed = false)
{
    bool first = true;
    for (const QPointF& point : points) {
        const QPointF at = grid.at(point.x(), point.y());
        if (first) path.moveTo(at);
        else path.lineTo(at);
        first = false;
    }
    if (closed) path.closeSubpath();
}

void circle(QPainterPath& path, const Grid& grid, double cx, double cy, double radius)
{
    path.addEllipse(grid.at(cx, cy), radius * grid.unit, radius * grid.unit);
}

} // namespace

QPainterPath connection(DriveKind kind, const QRectF& rect)
{
    const Grid grid = gridOf(rect);
    QPainterPath path;
    switch (kind) {
    case DriveKind::internalSSD: // a laptop
        path.addPath(continuousRoundedRect(grid.rect(3, 3.5, 10, 7.5), 1.2 * grid.unit));
        polyline(path, grid, {{1.5, 13}, {14.5, 13}});
        break;
    case DriveKind::thunderbolt: // a lightning bolt
        polyline(path, grid, {{9.5, 1.5}, {4, 9}, {8, 9}, {6.5, 14.5}, {12, 7}, {8, 7}}, true);
        break;
    case DriveKind::usb: // the USB trident
        // The parts meet by their numbers: the left branch ends at 6.8, the lowest point of the
        // circle (5.8 + 1), the right one at the middle of the square's lower side (11.5, 6), and
        // the shaft starts inside the bottom circle, whose top is at 12.6.
        polyline(path, grid, {{8, 13}, {8, 2.5}});
        polyline(path, grid, {{6.4, 4.2}, {8, 2.2}, {9.6, 4.2}});
        polyline(path, grid, {{8, 11}, {4.5, 8.6}, {4.5, 6.8}});
        circle(path, grid, 4.5, 5.8, 1);
        polyline(path, grid, {{8, 9.4}, {11.5, 7.2}, {11.5, 6}});
        path.addRect(grid.rect(10.5, 4, 2, 2));
        circle(path, grid, 8, 13.8, 1.2);
        break;
    case DriveKind::sdCard: // a memory card with its top-right corner cut
        polyline(path, grid, {{4.5, 1.8}, {10.2, 1.8}, {12.5, 4.1}, {12.5, 14.2}, {4.5, 14.2}}, true);
        polyline(path, grid, {{6.6, 3.6}, {6.6, 5.6}});
        polyline(path, grid, {{8.4, 3.6}, {8.4, 5.6}});
        polyline(path, grid, {{10.2, 3.6}, {10.2, 5.6}});
        break;
    case DriveKind::other: // a generic drive with a slot and an activity dot
        path.addPath(continuousRoundedRect(grid.rect(2, 4, 12, 8), 2 * grid.unit));
        polyline(path, grid, {{5, 9}, {8, 9}});
        // A line a hundredth long: round caps turn it into a dot.
        polyline(path, grid, {{11, 9}, {11.01, 9}});
        break;
    }
    return path;
}

double connectionLineWidth(double width) { return width * 1.3 / 16; }

QPainterPath eject(const QRectF& rect)
{
    const Grid grid = gridOf(rect);
    QPainterPath path;
    polyline(path, grid, {{8, 3}, {13, 9}, {3, 9}}, true);
    polyline(path, grid, {{3, 12.5}, {13, 12.5}});
    return path;
}

double ejectLineWidth(double width) { return width * 1.4 / 16; }

} // namespace Pelloran::Glyphs
