#include "Pelloran/views/kit/Mirror.h"
#include "Pelloran/views/kit/MirrorText.h"

#include "Support/TextDirection.h"

#include <QtGui/QFontMetricsF>
#include <QtGui/QGuiApplication>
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

namespace {

const QChar firstStrongIsolate(0x2068);
const QChar popIsolate(0x2069);
const QChar rightToLeftMark(0x200F);

bool isIsolated(const QString& text) { return text.startsWith(firstStrongIsolate) && text.endsWith(popIsolate); }

} // namespace

QString isolated(const QString& text)
{
    if (text.isEmpty() || isIsolated(text)) return text;
    return firstStrongIsolate + text + popIsolate;
}

namespace {

// The text as a right-to-left paragraph reads it: opened by a right-to-left
// mark, so a painter that takes the direction (and the alignment) from the
// first letter reads it right to left. A text without right-to-left letters is
// placed inside it as a run of its own: a figure of the language with its
// unit by the one rule for a figure with its unit, anything else (a model, a
// path) isolated, so it still reads left to right as written.
QString inRightToLeftParagraph(const QString& text)
{
    if (text.isEmpty() || text.startsWith(rightToLeftMark)) return text;
    if (hasRightToLeftLetters(text) || isIsolated(text)) return rightToLeftMark + text;
    return rightToLeftMark + QString::fromStdString(Support::TextDirection::placedRightToLeft(text.toStdString()));
}

} // namespace

QString inParagraph(Qt::LayoutDirection direction, const QString& text)
{
    return direction == Qt::RightToLeft ? inRightToLeftParagraph(text) : text;
}

// A text without right-to-left letters (a model, a serial, a path) reads left
// to right in a right-to-left layout too, isolated as its own run, so its
// punctuation stays where it was written ("1.2." would otherwise be drawn
// ".1.2", "WD40…" "…WD40"), unless it is a figure of the language, which
// reads by the one rule for a figure with its unit; a text with them reads
// right to left, a Latin word that opens it included.
QString drawn(const QPainter& painter, const QString& text)
{
    // A painter on a widget takes its direction from each text's first
    // letter unless told otherwise: the widget's direction decides then (a
    // chart whose time runs left to right keeps its own).
    Qt::LayoutDirection direction = painter.layoutDirection();
    if (direction == Qt::LayoutDirectionAuto) {
        const QPaintDevice* device = painter.device();
        direction = device && device->devType() == QInternal::Widget ? static_cast<const QWidget*>(device)->layoutDirection()
                                                                     : QGuiApplication::layoutDirection();
    }
    return inParagraph(direction, text);
}

QString elided(const QFontMetricsF& metrics, const QString& text, double width)
{
    const QString shown = metrics.elidedText(text, Qt::ElideRight, width);
    const Qt::LayoutDirection direction = QGuiApplication::layoutDirection();
    // A right-to-left name cut in a left-to-right layout: its ellipsis
    // belongs to the name's run, at its left end, not after it at the right.
    if (direction == Qt::LeftToRight && shown != text && hasRightToLeftLetters(shown)) return isolated(shown);
    return inParagraph(direction, shown);
}

Qt::Alignment leading(Qt::LayoutDirection direction)
{
    return (direction == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute;
}

QTextOption paragraph(Qt::LayoutDirection direction, QTextOption::WrapMode wrap)
{
    QTextOption option;
    option.setTextDirection(direction);
    option.setWrapMode(wrap);
    // A text layout takes Qt::AlignLeft as the left, whatever the direction:
    // every line starts at the leading edge only when told which it is.
    option.setAlignment(leading(direction));
    return option;
}

} // namespace Pelloran::Mirror
