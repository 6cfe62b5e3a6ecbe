/*
 * Fills the logo outline in one colour, refitted to the widget's rectangle at each paint, so a
 * resize needs no handling of its own.
 */
#include "Pelloran/views/kit/FalconLogo.h"

#include "Pelloran/views/kit/FalconOutline.h"

#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtGui/QTransform>

#include <algorithm>

namespace Pelloran {

QPainterPath FalconLogo::fittedPath(const QRectF& rect)
{
    const QPainterPath& outline = falconOutline();
    const QRectF bounds = outline.boundingRect();
    // The smaller ratio lets the whole outline fit: in 74 by 100 the width decides, and the logo,
    // about 50 high, has 25 free above and below.
    const double scale = std::min(rect.width() / bounds.width(), rect.height() / bounds.height());
    QTransform transform;
    // Points are scaled first and moved second, though the calls read the other way, which is why
    // the offset uses the scaled centre.
    transform.translate(rect.center().x() - bounds.center().x() * scale, rect.center().y() - bounds.center().y() * scale);
    transform.scale(scale, scale);
    return transform.map(outline);
}

FalconLogo::FalconLogo(const QColor& color, QWidget* parent) : QWidget(parent), color_(color) {}

void FalconLogo::setColor(const QColor& color)
{
    color_ = color;
    update();
}

void FalconLogo::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(fittedPath(QRectF(rect())), color_);
}

} // namespace Pelloran
