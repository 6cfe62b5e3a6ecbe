/*
 * Draws a widget, its children too by default, into a picture in the application's layout
 * direction. The overload for a device opens a painter and hands it to the overload for a painter,
 * which sets the direction around QWidget::render; picture() takes the same path with a pixmap of
 * its own.
 */
#include "Pelloran/views/kit/ShownDrawing.h"

#include <QtCore/QByteArray>
#include <QtGui/QGuiApplication>
#include <QtGui/QPainter>

#include <cmath>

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
    direct(painter);
    widget.render(&painter, offset, QRegion(), flags);
    painter.setLayoutDirection(before);
}

QPixmap picture(QWidget& widget, const QRect& area, double devicePixelRatio, QWidget::RenderFlags flags)
{
    if (area.isEmpty()) return {};
    // A ratio of zero or less counts as 1.
    const double scale = devicePixelRatio > 0 ? devicePixelRatio : 1.0;
    // Rounded up so that a fractional scale cuts off no edge: 101 wide at 1.25 is 126.25, so 127
    // pixels.
    QPixmap pixmap(QSize(static_cast<int>(std::ceil(area.width() * scale)), static_cast<int>(std::ceil(area.height() * scale))));
    pixmap.setDevicePixelRatio(scale);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    // The offset brings the area's corner to the picture's origin: an area from (-8, -8) draws the
    // widget at (8, 8).
    if (painter.isActive()) render(widget, painter, -area.topLeft(), flags);
    return pixmap;
}

double ratio(const QPainter& painter) { return painter.device() ? painter.device()->devicePixelRatio() : 1.0; }

void direct(QPainter& painter) { painter.setLayoutDirection(QGuiApplication::layoutDirection()); }

void drawGlyphsFromOutlines()
{
    // Glyphs whose size passes this many pixels are drawn from outlines: all of them.
    qputenv("QT_MAX_CACHED_GLYPH_SIZE", "1");
}

Canvas::Canvas(QPaintDevice* device) : QPainter(device) { direct(*this); }

} // namespace Pelloran::ShownDrawing
