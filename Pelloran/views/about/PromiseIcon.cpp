/*
 * Draws the promise icons as stroked outlines. path() builds the outline for a kind from
 * coordinates on a 24-unit grid, paint() strokes it with a gradient pen, and paintEvent does so at
 * the widget's own size. Both path() and paint() derive the unit from the width, so line thickness
 * and shape scale together.
 */
#include "Pelloran/views/about/PromiseIcon.h"

#include "Pelloran/views/kit/Palette.h"
#include "Pelloran/views/kit/Shapes.h"

#include <QtGui/QLinearGradient>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

namespace Pelloran {

namespace {

// Grid units to points for a canvas of width w.
struct Grid {
    // At the widget's width of 28 a unit is 28 / 24, about 1.17, so grid point (12, 12) lands on
    // (14, 14).
    double unit;
    QPointF at(double x, double y) const { return {x * unit, y * unit}; }
    QRectF rect(double x, double y, double width, double height) const
    {
        return {x * unit, y * unit, width * unit, height * unit};
    }
};

// An arc over the top of its circle, from its left point (180°) to its right (0°).
void arcOverTop(QPainterPath& path, const Grid& grid, double centreX, double centreY, double radius)
{
    // Qt counts angles anticlockwise from the right, so -180 sweeps clockwise over the top. arcTo
    // first draws a line from the current point to the arc's start, so callers bring the path to
    // the left point: centre 8.5 and radius 1.5 run from x 7 to x 10.
    path.arcTo(grid.rect(centreX - radius, centreY - radius, 2 * radius, 2 * radius), 180, -180);
}

void quadTo(QPainterPath& path, const Grid& grid, double controlX, double controlY, double x, double y)
{
    path.quadTo(grid.at(controlX, controlY), grid.at(x, y));
}

} // namespace

PromiseIcon::PromiseIcon(Kind kind, QWidget* parent) : QWidget(parent), kind_(kind)
{
    setFixedSize(28, 28);
    // Clicks and hovering pass through to the widget beneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

QPainterPath PromiseIcon::path(Kind kind, double width)
{
    const Grid grid{width / 24};
    QPainterPath path;
    switch (kind) {
    case Kind::eye:
        // Both curves join the same two corners. A quadratic curve gets halfway to its control
        // point, so the lids reach y 7.25 and 16.75, around a circle centred on (12, 12).
        path.moveTo(grid.at(2, 12));
        quadTo(path, grid, 12, 2.5, 22, 12);
        quadTo(path, grid, 12, 21.5, 2, 12);
        path.addEllipse(grid.rect(8.8, 8.8, 6.4, 6.4));
        break;
    case Kind::local:
        path.addPath(continuousRoundedRect(grid.rect(3, 4, 18, 12), 2 * grid.unit));
        path.moveTo(grid.at(1.5, 19.5));
        path.lineTo(grid.at(22.5, 19.5));
        path.addPath(continuousRoundedRect(grid.rect(9.3, 9.6, 5.4, 4.2), 1 * grid.unit));
        // The shackle: up the left side, over an arc from x 10.4 to 13.6, and down to the top edge
        // of the lock's body at y 9.6.
        path.moveTo(grid.at(10.4, 9.6));
        path.lineTo(grid.at(10.4, 8.6));
        arcOverTop(path, grid, 12, 8.6, 1.6);
        path.lineTo(grid.at(13.6, 9.6));
        break;
    case Kind::hand:
        // Each finger is 3 units wide, its arc ending where the next finger begins: x 7, 10, 13,
        // 16, 19. The last one has no moveTo after it, so its line runs on around the palm and
        // thumb.
        path.moveTo(grid.at(7, 13.5));
        path.lineTo(grid.at(7, 7.5));
        arcOverTop(path, grid, 8.5, 7.5, 1.5);
        path.lineTo(grid.at(10, 11));
        path.moveTo(grid.at(10, 10.5));
        path.lineTo(grid.at(10, 5));
        arcOverTop(path, grid, 11.5, 5, 1.5);
        path.lineTo(grid.at(13, 10.5));
        path.moveTo(grid.at(13, 10.5));
        path.lineTo(grid.at(13, 6));
        arcOverTop(path, grid, 14.5, 6, 1.5);
        path.lineTo(grid.at(16, 11));
        path.moveTo(grid.at(16, 11));
        path.lineTo(grid.at(16, 8.5));
        arcOverTop(path, grid, 17.5, 8.5, 1.5);
        path.lineTo(grid.at(19, 14));
        quadTo(path, grid, 19, 21.5, 13, 21.5);
        path.lineTo(grid.at(11.5, 21.5));
        quadTo(path, grid, 8.3, 21.5, 6.5, 19);
        path.lineTo(grid.at(3.6, 15.4));
        quadTo(path, grid, 2.8, 13.4, 5.9, 13.2);
        path.lineTo(grid.at(7, 14.5));
        break;
    }
    return path;
}

void PromiseIcon::paint(QPainter& painter, Kind kind, const QSizeF& size)
{
    const double unit = size.width() / 24;
    // paint() is public and may get a painter already in use, so its pen, brush and render hints
    // are put back at the end.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Laid over the whole canvas, not over the path's bounds.
    const QLinearGradient gradient = Brand::gradient(QPointF(0, 0), QPointF(size.width(), size.height()));
    QPen pen(QBrush(gradient), 1.6 * unit, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    pen.setMiterLimit(10);
    painter.setPen(pen);
    // A brush left on the painter would fill the shapes; only the outline is wanted.
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path(kind, size.width()));
    painter.restore();
}

void PromiseIcon::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paint(painter, kind_, QSizeF(size()));
}

} // namespace Pelloran
