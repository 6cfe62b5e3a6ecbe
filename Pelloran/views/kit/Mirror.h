#pragma once

#include <QtCore/QPointF>
#include <QtCore/QRectF>
#include <QtCore/QString>
#include <QtGui/QPainter>

class QWidget;

namespace Pelloran {

// Placing what a view lays out from its left edge in a right-to-left layout
// (the running language is Arabic): the same place measured from the right
// edge. A view computes its geometry once, left to right, and passes each
// rectangle or text start through these; in a left-to-right layout they
// change nothing. Text painted into a mirrored rectangle with Qt::AlignLeft
// starts at its right edge, as Qt aligns it in a right-to-left painter.
namespace Mirror {

bool isRightToLeft(const QWidget& widget);

// The rectangle of a row `width` wide, measured from the other edge when `rightToLeft`.
QRectF rect(const QRectF& logical, double width, bool rightToLeft);
QRectF rect(const QWidget& widget, const QRectF& logical);
QRect rect(const QWidget& widget, const QRect& logical);

// The left end of a run of text `textWidth` wide that starts at `logical`
// (its left end in a left-to-right layout): in a right-to-left layout the
// run ends where it would have started.
QPointF textStart(const QWidget& widget, const QPointF& logical, double textWidth);

// An x measured from the other edge when the widget lays out right to left.
double x(const QWidget& widget, double logical);

// For a painting of shapes only (a marker, a bar, a switch's track): in a
// right-to-left layout the painter draws it mirrored, right for left. Text
// drawn afterwards would be mirrored too: never use it before text.
void mirrorShapes(QPainter& painter, const QWidget& widget);

// Draws text that spans `left` to `right` (the painter's coordinates) so it
// reads the right way in a painter that `mirrorShapes` mirrored: it lands
// where the mirrored span is, its letters unmirrored. In any other painter
// it simply draws. Either way the painter is left as it was found: what the
// drawing moves, scales or sets ends with it.
template <typename Draw>
void readable(QPainter& painter, double left, double right, Draw draw)
{
    painter.save();
    if (painter.worldTransform().m11() < 0) {
        const double centre = (left + right) / 2;
        painter.translate(centre, 0);
        painter.scale(-1, 1);
        painter.translate(-centre, 0);
    }
    draw();
    painter.restore();
}

// painter.drawText(start, text) that reads the right way in a mirrored painter (see `readable`).
void drawText(QPainter& painter, const QPointF& start, const QString& text);
// painter.drawText(box, flags, text) the same way: in a mirrored painter the
// box lands mirrored, and the alignment inside it follows the layout's
// direction (Qt::AlignLeft is the leading edge).
void drawText(QPainter& painter, const QRectF& box, int flags, const QString& text);

// A text as a painter draws it: a text without right-to-left letters (a
// model, a serial, a path) reads left to right in a right-to-left layout too,
// so its punctuation stays where it was written ("1.2." would otherwise be
// drawn ".1.2"); a figure of the language with its unit ("٣٦ °C") reads by
// the one rule for a figure with its unit (Support::TextDirection).
QString drawn(const QPainter& painter, const QString& text);
// Whether the text holds a right-to-left letter (Arabic, Hebrew).
bool hasRightToLeftLetters(const QString& text);

} // namespace Mirror

} // namespace Pelloran
