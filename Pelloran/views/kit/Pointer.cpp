/*
 * Draws a small triangle marker, either into any painter or as a fixed-size widget that repaints
 * itself whenever its colour or fill changes.
 */
#include "Pelloran/views/kit/Pointer.h"

#include "Pelloran/views/kit/MeterGeometry.h"

#include <QtGui/QPainter>
#include <QtGui/QPolygonF>

namespace Pelloran {

void paintPointer(QPainter& painter, const QRectF& rect, const QColor& color, bool filled)
{
    const QPolygonF triangle = MeterGeometry::pointerTriangle(rect);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The hollow form sets an empty brush explicitly, or the brush already on the caller's painter
    // would fill it.
    painter.setBrush(filled ? QBrush(color) : QBrush(Qt::NoBrush));
    // The pen is centred on the edge, so the outline reaches about 0.65 beyond the triangle.
    painter.setPen(QPen(color, 1.3, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin));
    painter.drawPolygon(triangle);
    painter.restore();
}

Pointer::Pointer(const QColor& color, bool filled, QWidget* parent) : QWidget(parent), color_(color), filled_(filled)
{
    setFixedSize(8, 8);
}

void Pointer::setColor(const QColor& color)
{
    color_ = color;
    update();
}

void Pointer::setFilled(bool filled)
{
    filled_ = filled;
    update();
}

void Pointer::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paintPointer(painter, QRectF(rect()), color_, filled_);
}

} // namespace Pelloran
