#include "Pelloran/views/kit/ShownDrawing.h"

#include <QtGui/QGuiApplication>
#include <QtGui/QPainter>

namespace Pelloran::ShownDrawing {

void render(QWidget& widget, QPaintDevice& device, const QPoint& offset, QWidget::RenderFlags flags)
{
    QPainter painter(&device);
    if (!painter.isActive()) return;
    render(widget, painter, offset, flags);
}

void render(QWidget& widget, QPainter& painter, const QPoint& offset, QWidget::RenderFlags flags)
{
    // The painters the widgets open while they are drawn share this one's state.
    const Qt::LayoutDirection before = painter.layoutDirection();
    painter.setLayoutDirection(QGuiApplication::layoutDirection());
    widget.render(&painter, offset, QRegion(), flags);
    painter.setLayoutDirection(before);
}

} // namespace Pelloran::ShownDrawing
