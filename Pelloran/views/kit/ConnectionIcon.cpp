/*
 * Strokes the glyph for a kind of attachment, both as a free function for any painter and as a
 * fixed-size square widget that calls it.
 */
#include "Pelloran/views/kit/ConnectionIcon.h"

#include "Pelloran/views/kit/Glyphs.h"

#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

namespace Pelloran {

void paintConnectionIcon(QPainter& painter, const QRectF& square, DriveKind kind, const QColor& color)
{
    // The painter belongs to the caller, so its pen, brush and hints are put back at the end.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(color, Glyphs::connectionLineWidth(square.width()), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(Glyphs::connection(kind, square));
    painter.restore();
}

ConnectionIcon::ConnectionIcon(DriveKind kind, const QColor& color, int side, QWidget* parent)
    : QWidget(parent), kind_(kind), color_(color)
{
    setFixedSize(side, side);
}

void ConnectionIcon::setKind(DriveKind kind)
{
    kind_ = kind;
    update();
}

void ConnectionIcon::setColor(const QColor& color)
{
    color_ = color;
    update();
}

void ConnectionIcon::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paintConnectionIcon(painter, QRectF(rect()), kind_, color_);
}

} // namespace Pelloran
