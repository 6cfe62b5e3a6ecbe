/*
 * Draws the page icons as stroked outlines. Each shape is laid out in grid units and scaled to the
 * target square while the path is built, so the painter needs no transform of its own. The widget
 * keeps only a page and a colour and builds the path afresh at each paint, which is why a new
 * colour needs nothing more than a repaint.
 */
#include "Pelloran/views/window/PageIcon.h"

#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

namespace Pelloran {

namespace {

// Angles clockwise from the positive x axis on screen, as the icons are
// drawn; Qt's arcs count counter-clockwise.
void addArc(QPainterPath& path, QPointF centre, double radius, double fromDegrees, double sweepClockwise)
{
    // Both angles are negated for Qt. The overview's 135 and 270 become a start of -135 and a
    // sweep of -270, ending at 45° on screen. Moving to the arc's start first keeps a line from
    // being drawn to it from the path's last point.
    const QRectF box(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);
    path.arcMoveTo(box, -fromDegrees);
    path.arcTo(box, -fromDegrees, -sweepClockwise);
}

} // namespace

QPainterPath pageIconPath(Page page, const QRectF& square)
{
    // One grid unit in pixels, taken from the width and used on both axes: in a square 24 wide it
    // is 1.5, so p(8, 8) lies 12 right of and 12 below the corner.
    const double u = square.width() / 16.0;
    const auto p = [&](double x, double y) { return QPointF(square.x() + x * u, square.y() + y * u); };
    const auto polyline = [&](QPainterPath& path, std::initializer_list<QPointF> points) {
        bool first = true;
        for (const QPointF& point : points) {
            // Moving to the first point starts a new subpath, so strokes added one after another
            // stay unconnected.
            if (first) path.moveTo(point);
            else path.lineTo(point);
            first = false;
        }
    };
    // x and y are the top-left corner of the bounding box, not the centre.
    const auto circle = [&](QPainterPath& path, double x, double y, double w, double h) {
        path.addEllipse(QRectF(p(x, y), QSizeF(w * u, h * u)));
    };
    QPainterPath path;
    switch (page) {
    case Page::overview:
        // From 135° the long way over the top to 45°: 270° clockwise.
        addArc(path, p(8, 8.6), 6 * u, 135, 270);
        polyline(path, {p(8, 8.6), p(10.9, 5.7)});
        break;
    case Page::swap:
        polyline(path, {p(3, 5.5), p(12, 5.5), p(9.5, 3)});
        polyline(path, {p(13, 10.5), p(4, 10.5), p(6.5, 13)});
        break;
    case Page::writes:
        for (const double y : {4.5, 8.0, 11.5}) {
            path.moveTo(p(2, y));
            // The control points lie 2.4 units above and then below the line, which bends it into
            // one wave: up on the left, down on the right.
            path.cubicTo(p(6, y - 2.4), p(10, y + 2.4), p(14, y));
        }
        break;
    case Page::forecast:
        polyline(path, {p(2, 12.5), p(6, 8.5), p(8.5, 11), p(14, 5)});
        polyline(path, {p(10.5, 5), p(14, 5), p(14, 8.5)});
        break;
    case Page::history:
        circle(path, 2, 2, 12, 12);
        polyline(path, {p(8, 4.5), p(8, 8), p(10.5, 9.5)});
        break;
    case Page::healthData:
        for (const double y : {3.5, 8.0, 12.5}) polyline(path, {p(2.5, y), p(13.5, y)});
        polyline(path, {p(5.5, 2), p(5.5, 5)});
        polyline(path, {p(10.5, 6.5), p(10.5, 9.5)});
        polyline(path, {p(7, 11), p(7, 14)});
        break;
    case Page::report:
        polyline(path, {p(8, 1.8), p(13, 3.8), p(13, 7.8)});
        // Continues from (13, 7.8), where the polyline ended, so nothing that moves the current
        // point may come between them. Closing the subpath later draws the last edge, from (3,
        // 3.8) back to (8, 1.8).
        path.cubicTo(p(13, 10.8), p(10.8, 13), p(8, 14.2));
        path.cubicTo(p(5.2, 13), p(3, 10.8), p(3, 7.8));
        path.lineTo(p(3, 3.8));
        path.closeSubpath();
        polyline(path, {p(5.8, 8), p(7.4, 9.6), p(10.4, 6.6)});
        break;
    case Page::about:
        circle(path, 2, 2, 12, 12);
        polyline(path, {p(8, 7.4), p(8, 11)});
        polyline(path, {p(8, 5), p(8, 5.01)}); // the dot is the round cap
        break;
    case Page::settings:
        polyline(path, {p(2.5, 5), p(13.5, 5)});
        polyline(path, {p(2.5, 11), p(13.5, 11)});
        // The box is placed so that the knob centres on its line: 3.2 + 3.6 / 2 = 5, and for the
        // next one 9.2 + 1.8 = 11.
        circle(path, 8, 3.2, 3.6, 3.6);
        circle(path, 4.4, 9.2, 3.6, 3.6);
        break;
    }
    return path;
}

void paintPageIcon(QPainter& painter, Page page, const QRectF& square, const QColor& color)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The stroke scales with the icon: at the default side of 15 it is 1.4 * 15 / 16, about 1.31
    // pixels.
    QPen pen(color, 1.4 * square.width() / 16.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    pen.setMiterLimit(10);
    painter.setPen(pen);
    // Without a brush the circles and the closed shield stay outlines.
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(pageIconPath(page, square));
    painter.restore();
}

PageIcon::PageIcon(Page page, const QColor& color, int side, QWidget* parent)
    : QWidget(parent), page_(page), color_(color)
{
    setFixedSize(side, side);
    setAttribute(Qt::WA_TranslucentBackground);
}

void PageIcon::setColor(const QColor& color)
{
    if (color_ == color) return;
    color_ = color;
    update();
}

void PageIcon::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paintPageIcon(painter, page_, QRectF(rect()), color_);
}

} // namespace Pelloran
