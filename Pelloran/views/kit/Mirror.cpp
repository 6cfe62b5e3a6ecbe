#include "Pelloran/views/kit/Mirror.h"

#include <QtGui/QFontMetricsF>
#include <QtGui/QPainter>
#include <QtWidgets/QWidget>

namespace Pelloran::Mirror {

bool isRightToLeft(const QWidget& widget) { return widget.layoutDirection() == Qt::RightToLeft; }

QRectF rect(const QRectF& logical, double width, bool rightToLeft)
{
    if (!rightToLeft) return logical;
    return QRectF(width - logical.right(), logical.top(), logical.width(), logical.height());
}

QRectF rect(const QWidget& widget, const QRectF& logical) { return rect(logical, widget.width(), isRightToLeft(widget)); }

QRect rect(const QWidget& widget, const QRect& logical)
{
    if (!isRightToLeft(widget)) return logical;
    return QRect(widget.width() - logical.x() - logical.width(), logical.y(), logical.width(), logical.height());
}

QPointF textStart(const QWidget& widget, const QPointF& logical, double textWidth)
{
    if (!isRightToLeft(widget)) return logical;
    return QPointF(widget.width() - logical.x() - textWidth, logical.y());
}

double x(const QWidget& widget, double logical) { return isRightToLeft(widget) ? widget.width() - logical : logical; }

void mirrorShapes(QPainter& painter, const QWidget& widget)
{
    if (!isRightToLeft(widget)) return;
    painter.translate(widget.width(), 0);
    painter.scale(-1, 1);
}

void drawText(QPainter& painter, const QPointF& start, const QString& text)
{
    const double width = QFontMetricsF(painter.font(), painter.device()).horizontalAdvance(text);
    readable(painter, start.x(), start.x() + width, [&] { painter.drawText(start, drawn(painter, text)); });
}

void drawText(QPainter& painter, const QRectF& box, int flags, const QString& text)
{
    readable(painter, box.left(), box.right(), [&] { painter.drawText(box, flags, drawn(painter, text)); });
}

bool hasRightToLeftLetters(const QString& text)
{
    for (const QChar character : text) {
        const auto direction = character.direction();
        if (direction == QChar::DirR || direction == QChar::DirAL) return true;
    }
    return false;
}

QString drawn(const QPainter& painter, const QString& text)
{
    if (painter.layoutDirection() != Qt::RightToLeft || text.isEmpty() || hasRightToLeftLetters(text)) return text;
    return QChar(0x200E) + text; // LEFT-TO-RIGHT MARK
}

} // namespace Pelloran::Mirror
