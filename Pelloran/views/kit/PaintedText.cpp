/*
 * Wraps, measures and draws plain text directly with a painter. Measuring and painting share one
 * routine, which lays the lines out first and returns the height before any drawing when it has no
 * painter. Line spacing and the line limit therefore count the same way in both. The other
 * functions prepare fonts and captions or give single-line metrics, and nothing is kept between
 * calls.
 */
#include "Pelloran/views/kit/PaintedText.h"

#include "Pelloran/views/kit/LineBreaks.h"
#include "Pelloran/views/kit/Mirror.h"
#include "Pelloran/views/kit/MirrorText.h"

#include "Pelloran/views/kit/Fonts.h"
#include "Pelloran/views/kit/LanguageLook.h"

#include <QtCore/QLocale>
#include <QtGui/QFontMetricsF>
#include <QtGui/QGuiApplication>
#include <QtGui/QPainter>
#include <QtGui/QTextLayout>

#include <algorithm>
#include <cmath>

namespace Pelloran::PaintedText {

namespace {

// Lays the text out and, with a painter, draws it; returns its height.
double layOut(const QString& written, const Style& style, double width, QPainter* painter, const QPointF& topLeft,
              Qt::Alignment alignment)
{
    // A figure keeps to the line of what it counts (LineBreaks::figuresHeld).
    const QString text = LineBreaks::figuresHeld(written);
    const double lineWidth = std::max(width, 1.0);
    QTextLayout layout(text, style.font, painter ? painter->device() : nullptr);
    const QTextOption option = Mirror::paragraph(painter ? painter->layoutDirection() : QGuiApplication::layoutDirection(),
                                                 QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    const LineBreaks breaks(text, style.font, option, lineWidth, painter ? painter->device() : nullptr);
    layout.beginLayout();
    double y = 0;
    int count = 0;
    bool cut = false;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // Tested after createLine, so cut is set only when text is left over: with maxLines 2, a
        // text of exactly two lines ends the loop by itself and gets no ellipsis.
        if (style.maxLines > 0 && count == style.maxLines) {
            cut = true;
            break;
        }
        // Spacing goes between lines only: three lines of height 16 with spacing 2 take 16 + 2 +
        // 16 + 2 + 16 = 52.
        if (count > 0) y += style.lineSpacing;
        line.setLineWidth(breaks.widthOf(count));
        line.setPosition(QPointF(0, y));
        y += line.height();
        ++count;
    }
    layout.endLayout();
    if (!painter) return y;

    // Left and right are the leading and trailing edges: swapped in a
    // right-to-left layout, unless the painter is mirrored already.
    const bool mirrored = painter->worldTransform().m11() < 0;
    if (painter->layoutDirection() == Qt::RightToLeft && !mirrored && !(alignment & Qt::AlignAbsolute) &&
        !(alignment & Qt::AlignHCenter)) {
        alignment = (alignment & Qt::AlignRight) ? (alignment & ~Qt::AlignRight) | Qt::AlignLeft
                                                 : (alignment & ~Qt::AlignLeft) | Qt::AlignRight;
    }
    painter->save();
    painter->setPen(style.color);
    painter->setFont(style.font);
    const QFontMetricsF metrics(style.font, painter->device());
    // After a cut the layout still holds the surplus line, created but never placed, so count must
    // bound the loop too.
    for (int index = 0; index < layout.lineCount() && index < count; ++index) {
        const QTextLine line = layout.lineAt(index);
        QString shown = text.mid(line.textStart(), line.textLength());
        // Elides the whole remaining text, since this line's own share would fit and show no
        // ellipsis; simplified() turns line breaks into spaces.
        if (cut && index == count - 1) {
            // The last line shown ends the text: what does not fit is cut with an ellipsis.
            shown = metrics.elidedText(text.mid(line.textStart()).simplified(), Qt::ElideRight, lineWidth);
        }
        // A wrapped line can end in the space it broke at, which would push right-aligned or
        // centred text off its place.
        shown = shown.trimmed();
        const double advance = metrics.horizontalAdvance(shown);
        double x = topLeft.x();
        if (alignment & Qt::AlignRight) x += lineWidth - advance;
        else if (alignment & Qt::AlignHCenter) x += (lineWidth - advance) / 2;
        const QPointF start(x, topLeft.y() + line.y() + line.ascent());
        Mirror::readable(*painter, x, x + advance, [&] { painter->drawText(start, Mirror::drawn(*painter, shown)); });
    }
    painter->restore();
    return y;
}

} // namespace

// Without a painter, the application's layout direction and the default font metrics stand in for
// the painter's.
double height(const QString& text, const Style& style, double width)
{
    return layOut(text, style, width, nullptr, {}, Qt::AlignLeft);
}

double paint(QPainter& painter, const QString& text, const Style& style, const QPointF& topLeft, double width,
             Qt::Alignment alignment)
{
    return layOut(text, style, width, &painter, topLeft, alignment);
}

double firstBaseline(const Style& style) { return QFontMetricsF(style.font).ascent(); }

double naturalWidth(const QString& text, const QFont& font) { return QFontMetricsF(font).horizontalAdvance(text); }

QString caption(const std::string& text) { return LanguageLook::capitals(QString::fromStdString(text)); }

// The font is taken by value, so the caller's copy keeps its spacing; a tracking of 0 leaves the
// face as it came.
QFont tracked(QFont font, double tracking)
{
    if (tracking != 0) Fonts::setTracking(font, tracking);
    return font;
}

QFont captionFont(double tracking) { return tracked(Fonts::mono(), tracking); }

} // namespace Pelloran::PaintedText
