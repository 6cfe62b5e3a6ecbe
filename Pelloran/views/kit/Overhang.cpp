#include "Pelloran/views/kit/Overhang.h"

#include <QtGui/QPainter>
#include <QtGui/QPixmap>
#include <QtWidgets/QWidget>

namespace Pelloran {

Overhang::Overhang(QWidget* widget, Paint behind, Paint over)
    : QGraphicsEffect(widget), behind_(std::move(behind)), over_(std::move(over))
{
    widget->setGraphicsEffect(this);
}

void Overhang::setMargins(const QMarginsF& margins)
{
    if (margins == margins_) return;
    margins_ = margins;
    updateBoundingRect();
}

QRectF Overhang::boundingRectFor(const QRectF& rect) const { return rect.marginsAdded(margins_); }

void Overhang::draw(QPainter* painter)
{
    const QRectF widgetRect = sourceBoundingRect(Qt::LogicalCoordinates);
    const QRectF reach = widgetRect.marginsAdded(margins_);
    if (behind_) {
        painter->save();
        painter->setClipRect(reach, Qt::IntersectClip);
        behind_(*painter, widgetRect);
        painter->restore();
    }
    // The widget itself, through a pixmap of it: drawing the source straight
    // onto the painter lands it at the wrong offset when a parent is rendered
    // with QWidget::render (render runs draw that way).
    QPoint offset;
    const QPixmap pixmap = sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::NoPad);
    if (!pixmap.isNull()) painter->drawPixmap(offset, pixmap);
    if (over_) {
        painter->save();
        painter->setClipRect(reach, Qt::IntersectClip);
        over_(*painter, widgetRect);
        painter->restore();
    }
}

} // namespace Pelloran
