/*
 * Masks a window to a rounded outline, once on construction and again on each resize seen through
 * an event filter. As a child of the window it is deleted with it.
 */
#include "Pelloran/views/window/RoundedWindowShape.h"

#include "Pelloran/views/kit/Shapes.h"

#include <QtCore/QEvent>
#include <QtGui/QPainterPath>
#include <QtGui/QPolygon>
#include <QtWidgets/QWidget>

namespace Pelloran {

RoundedWindowShape::RoundedWindowShape(QWidget& window, double radius) : QObject(&window), window_(window), radius_(radius)
{
    window_.installEventFilter(this);
    window_.setMask(region(window_.size(), radius_));
}

QRegion RoundedWindowShape::region(QSize size, double radius)
{
    if (size.isEmpty()) return {};
    const QPainterPath outline = continuousRoundedRect(QRectF(QPointF(0, 0), QSizeF(size)), radius);
    // The curve is flattened to a polygon and rounded to whole pixels, as a region has no partly
    // covered ones.
    return QRegion(outline.toFillPolygon().toPolygon());
}

bool RoundedWindowShape::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == &window_ && event->type() == QEvent::Resize) window_.setMask(region(window_.size(), radius_));
    return QObject::eventFilter(watched, event);
}

} // namespace Pelloran
