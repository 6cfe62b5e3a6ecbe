/*
 * Strokes the eject glyph into a square, through a free function that can serve any painter and a
 * small fixed-size widget built on it.
 */
#include "Pelloran/views/kit/EjectIcon.h"

#include "Pelloran/views/kit/Glyphs.h"

#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

namespace Pelloran {

void paintEjectIcon(QPainter& painter, const QRectF& square, const QColor& color)
{
    // Saved and restored so that whatever the caller paints next keeps its own pen and brush.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(color, Glyphs::ejectLineWidth(square.width()), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(Glyphs::eject(square));
    painter.restore();
}

EjectIcon::EjectIcon(const QColor& color, int side, QWidget* parent) : QWidget(parent), color_(color)
{
    setFixedSize(side, side);
}

void EjectIcon::setColor(const QColor& color)
{
    color_ = color;
    update();
}

void EjectIcon::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paintEjectIcon(painter, QRectF(rect()), color_);
}

} // namespace Pelloran
