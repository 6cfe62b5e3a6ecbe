#include "Pelloran/views/kit/Overhang.h"

#include "Pelloran/views/kit/ShownDrawing.h"

#include <QtGui/QPainter>
#include <QtGui/QPixmap>
#include <QtWidgets/QWidget>

#include <cmath>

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

QMargins Overhang::of(const QWidget& widget)
{
    const auto* overhang = dynamic_cast<const Overhang*>(widget.graphicsEffect());
    if (!overhang) return {};
    const QMarginsF margins = overhang->margins();
    const auto whole = [](double value) { return static_cast<int>(std::ceil(value)); };
    return {whole(margins.left()), whole(margins.top()), whole(margins.right()), whole(margins.bottom())};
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
    // The widget itself, through a picture of it: drawing the source straight
    // onto the painter lands it at the wrong offset when a parent is rendered
    // with QWidget::render (render runs draw that way). The picture is drawn
    // as the screen draws the widget, in the application's direction.
    if (auto* widget = qobject_cast<QWidget*>(parent())) {
        const QRect area = widget->rect();
        const QPixmap pixmap = ShownDrawing::picture(*widget, area, ShownDrawing::ratio(*painter));
        if (!pixmap.isNull()) painter->drawPixmap(area.topLeft(), pixmap);
    }
    if (over_) {
        painter->save();
        painter->setClipRect(reach, Qt::IntersectClip);
        over_(*painter, widgetRect);
        painter->restore();
    }
}

} // namespace Pelloran
