/*
 * Fits text into a width by breaking it into lines, then by shrinking the font, and as a last
 * resort by cutting it with an ellipsis. fitText does this for one string; fitParts sets several
 * parts on one line or one under another, and fitSentence first settles the wording of a sentence
 * that holds a name. WidgetText stores only the text and its style: it works out the fit again
 * from its current width at each paint and hands it to paintFittedText, so no stored fit can go
 * stale.
 */
#include "Pelloran/views/widgetviews/WidgetText.h"

#include "Pelloran/views/kit/Fonts.h"
#include "Pelloran/views/kit/Mirror.h"
#include "Pelloran/views/kit/LanguageLook.h"
#include "Pelloran/views/kit/LineBreaks.h"
#include "Pelloran/views/kit/MirrorText.h"
#include "Pelloran/views/kit/NameGivesWay.h"
#include "Support/PieceLine.h"

#include <QtCore/QLocale>
#include <QtGui/QFontMetricsF>
#include <QtGui/QGuiApplication>
#include <QtGui/QPainter>
#include <QtGui/QTextLayout>
#include <QtWidgets/QStyle>

#include <cmath>
#include <string>
#include <vector>

namespace Pelloran {

namespace {

// A line's height in the font, for the text it shows (a face of another script may be taller).
double lineHeight(const QFont& font, const QString& text) { return Fonts::line(font, text).height(); }

// Words laid into lines no wider than the width; the last allowed line takes the rest.
QStringList wrapped(const QString& text, const QFont& font, double width, int lineLimit)
{
    QStringList lines;
    // The positions found in this layout are used on `text` itself below, so figuresHeld has to
    // return a text of the same length.
    QTextLayout layout(LineBreaks::figuresHeld(text), font);
    // Breaking anywhere is the fallback for a single word wider than the line.
    layout.setTextOption(Mirror::paragraph(QGuiApplication::layoutDirection(), QTextOption::WrapAtWordBoundaryOrAnywhere));
    layout.beginLayout();
    for (int index = 0; index < lineLimit; ++index) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        line.setLineWidth(width);
        // The last allowed line runs to the end of the text and may be wider than the width. That
        // is deliberate input for linesFit: the overflow is what makes fitText shrink or cut.
        if (index + 1 == lineLimit) {
            lines << text.mid(line.textStart()).trimmed();
        } else {
            lines << text.mid(line.textStart(), line.textLength()).trimmed();
        }
    }
    layout.endLayout();
    return lines;
}

bool linesFit(const QStringList& lines, const QFont& font, const WidgetTextStyle& style, double width)
{
    for (const auto& line : lines) {
        // The hundredth of a point absorbs rounding, so a line exactly as wide as its space is not
        // called too wide.
        if (lineWidth(line, font, style) > width + 0.01) return false;
    }
    return true;
}

QStringList linesAt(const QString& text, const QFont& font, const WidgetTextStyle& style, double width)
{
    // A single line is returned whole, however wide it is; a limit of 0 or less is treated as 1.
    if (style.lineLimit <= 1) return {text};
    return wrapped(text, font, width, style.lineLimit);
}

} // namespace

QString shownText(const QString& text, const WidgetTextStyle& style)
{
    // Sizes have to be measured on this result, not on the stored text, as capitals usually run
    // wider.
    return style.upperCase ? LanguageLook::capitals(text) : text;
}

QFont scaledFont(const WidgetTextStyle& style, double scale)
{
    QFont font = style.font;
    // The style's font must be sized in points, since Qt gives -1 as the point size of a font set
    // in pixels.
    if (scale != 1) font.setPointSizeF(style.font.pointSizeF() * scale);
    // Tracking shrinks with the letters: a 12-point font tracked by 1 becomes, at 0.5, a 6-point
    // font tracked by 0.5.
    Fonts::setTracking(font, style.tracking * scale);
    return font;
}

double lineWidth(const QString& line, const QFont& font, const WidgetTextStyle& style)
{
    if (style.tabularDigits) return Fonts::tabularWidth(font, line, font.letterSpacing());
    const double advance = QFontMetricsF(font).horizontalAdvance(line);
    // Letter spacing is also added after the last letter, where it is not seen, so one is taken
    // off: five letters spaced by 1 grow by 4, not 5. An empty line has no last letter to correct.
    return line.isEmpty() ? advance : advance - font.letterSpacing();
}

WidgetTextFit fitText(const QString& text, const WidgetTextStyle& style, double width)
{
    const QString shown = shownText(text, style);
    WidgetTextFit fit;
    const QFont full = scaledFont(style, 1);
    fit.lines = linesAt(shown, full, style, width);
    // Returned with the scale and cut of a fresh WidgetTextFit, so those defaults have to mean
    // full size and nothing cut.
    if (linesFit(fit.lines, full, style, width)) return fit;

    // The largest scale at which every line fits, searched down to the minimum.
    double low = std::clamp(style.minimumScale, 0.1, 1.0);
    double high = 1;
    const QFont smallest = scaledFont(style, low);
    const QStringList smallestLines = linesAt(shown, smallest, style, width);
    // The smallest size is tried before any search: if even that overflows, no scale in between is
    // worth trying. A minimum of 1 leaves nothing to search.
    if (low < 1 && linesFit(smallestLines, smallest, style, width)) {
        // low is a scale that fits and high one that does not, and each step keeps it so. From 0.7
        // and 1 the first try is 0.85; after twelve halvings the two are less than 0.0001 apart,
        // and low is used because it is known to fit.
        for (int step = 0; step < 12; ++step) {
            const double middle = (low + high) / 2;
            const QFont font = scaledFont(style, middle);
            if (linesFit(linesAt(shown, font, style, width), font, style, width)) low = middle;
            else high = middle;
        }
        fit.scale = low;
        // Broken into lines again at the final scale, because words may fall on other lines than
        // at full size.
        fit.lines = linesAt(shown, scaledFont(style, low), style, width);
        return fit;
    }
    // Too long even at its smallest: cut the last line that overflows.
    fit.scale = low;
    fit.lines = smallestLines;
    const QFontMetricsF metrics(smallest);
    for (auto& line : fit.lines) {
        if (lineWidth(line, smallest, style) <= width) continue;
        line = metrics.elidedText(line, Qt::ElideRight, width);
        fit.cut = true;
    }
    return fit;
}

QString joinedParts(const QStringList& parts)
{
    std::vector<std::string> pieces;
    for (const QString& part : parts) pieces.push_back(part.toStdString());
    return QString::fromStdString(Support::PieceLine::joined(pieces));
}

WidgetTextFit fitParts(const QStringList& parts, const WidgetTextStyle& style, double width)
{
    WidgetTextStyle oneLine = style;
    oneLine.lineLimit = 1;
    const QString whole = joinedParts(parts);
    // One shared line is preferred, even a shrunk one; the parts go on lines of their own only
    // when that line would have to be cut.
    WidgetTextFit fit = fitText(whole, oneLine, width);
    if (parts.size() < 2 || !fit.cut) return fit;
    fit.scale = 1;
    // All the parts take the smallest scale that one of them needs, so their lines match: parts
    // that fit at 1, 0.9 and 0.8 are all set at 0.8.
    for (const auto& part : parts) fit.scale = std::min(fit.scale, fitText(part, oneLine, width).scale);
    const QFont font = scaledFont(style, fit.scale);
    const QFontMetricsF metrics(font);
    fit.lines.clear();
    for (const auto& part : parts) {
        const QString shown = shownText(part, style);
        const bool tooWide = lineWidth(shown, font, style) > width + 0.01;
        fit.lines << (tooWide ? metrics.elidedText(shown, Qt::ElideRight, width) : shown);
        fit.cut = fit.cut || tooWide;
    }
    return fit;
}

WidgetTextFit fitSentence(const NamedSentence& sentence, const WidgetTextStyle& style, double width)
{
    // A wording passes the test if it can be shown without a cut, shrinking allowed. The chosen
    // one is fitted once more to get its lines and scale.
    const QString shown = nameGivesWay(sentence, [&](const QString& line) { return !fitText(line, style, width).cut; });
    return fitText(shown, style, width);
}

void paintFittedText(QPainter& painter, const QRectF& rect, const WidgetTextFit& fit, const WidgetTextStyle& style)
{
    const QFont font = scaledFont(style, fit.scale);
    // The lines are measured together, so a taller script in one of them spaces them all alike.
    const QString all = fit.lines.join(QLatin1Char(' '));
    const auto measured = Fonts::line(font, all);
    const double height = measured.height();
    // A shrunk line stays centred in the height of its full-size line.
    const double fullHeight = lineHeight(scaledFont(style, 1), all);
    double top = rect.top() + (fit.lines.size() == 1 ? (fullHeight - height) / 2 : 0);
    // Left and right are the leading and trailing edges, unless the painter is mirrored already.
    const bool mirrored = painter.worldTransform().m11() < 0;
    const Qt::Alignment alignment =
        mirrored ? style.alignment : QStyle::visualAlignment(painter.layoutDirection(), style.alignment);
    painter.save();
    painter.setFont(font);
    painter.setPen(style.color);
    for (const auto& line : fit.lines) {
        const double width = lineWidth(line, font, style);
        double x = rect.left();
        if (alignment & Qt::AlignHCenter) x = rect.left() + (rect.width() - width) / 2;
        else if (alignment & Qt::AlignRight) x = rect.right() - width;
        // Qt places text at a point by its baseline, so the ascent is added to the top of the
        // line.
        const QPointF baseline(x, top + measured.ascent);
        if (style.tabularDigits) {
            Fonts::drawTabular(painter, baseline, Mirror::drawn(painter, line), font.letterSpacing());
        } else {
            Mirror::readable(painter, x, x + width, [&] { painter.drawText(baseline, Mirror::drawn(painter, line)); });
        }
        top += height;
    }
    painter.restore();
}

WidgetText::WidgetText(const QString& text, const WidgetTextStyle& style, QWidget* parent)
    : QWidget(parent), text_(text), style_(style)
{
    // A screen reader gets the whole text as given, even where the drawn line is cut or in
    // capitals.
    setAccessibleName(text);
    // A text of several lines takes the height its width needs, so it may not be held at one line's.
    QSizePolicy policy(QSizePolicy::Preferred, style.lineLimit > 1 ? QSizePolicy::Preferred : QSizePolicy::Fixed);
    policy.setHeightForWidth(style.lineLimit > 1);
    setSizePolicy(policy);
}

WidgetText::WidgetText(const QStringList& parts, const WidgetTextStyle& style, QWidget* parent)
    : WidgetText(joinedParts(parts), style, parent)
{
    parts_ = parts;
    // One part alone behaves as plain text and keeps the size policy already set.
    if (parts_.size() > 1) {
        // The layout asks its height for the width it gives it, so a picture
        // drawn after one layout pass already holds every line.
        QSizePolicy policy = sizePolicy();
        policy.setVerticalPolicy(QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }
}

WidgetText::WidgetText(const NamedSentence& sentence, const WidgetTextStyle& style, QWidget* parent)
    : WidgetText(QString::fromStdString(sentence.text()), style, parent)
{
    // text_ keeps the full sentence for the size hint and the accessible name; the wording that is
    // drawn is chosen in fit().
    sentence_ = sentence;
}

void WidgetText::setText(const QString& text)
{
    // Equal words are not enough to stop here: a widget made from parts or a sentence still has to
    // become plain text.
    if (text == text_ && parts_.size() < 2 && !sentence_) return;
    text_ = text;
    sentence_.reset();
    parts_.clear();
    partLines_ = 1;
    setAccessibleName(text);
    // New text may need another size as well as a repaint, and neither of these calls does the
    // other's work.
    updateGeometry();
    update();
}

WidgetTextFit WidgetText::fit() const
{
    if (parts_.size() > 1) return fitParts(parts_, style_, width());
    if (sentence_) return fitSentence(*sentence_, style_, width());
    return fitText(text_, style_, width());
}

QSize WidgetText::sizeHint() const
{
    const QFont font = scaledFont(style_, 1);
    const double width = lineWidth(shownText(text_, style_), font, style_);
    // Rounded up, since a width cut to whole points would make text that fits at full size shrink.
    return QSize(static_cast<int>(std::ceil(width)), minimumSizeHint().height());
}

QSize WidgetText::minimumSizeHint() const
{
    // Parts on lines of their own ask for those lines once the width they are given has put them there.
    const double lines = static_cast<double>(std::max(1, partLines_));
    // The width may go down to 0, as the text then shrinks or is cut, but the height stays that of
    // full-size lines even when they are drawn smaller.
    return QSize(0, static_cast<int>(std::ceil(lineHeight(scaledFont(style_, 1), shownText(text_, style_)) * lines)));
}

void WidgetText::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (parts_.size() < 2) return;
    const int lines = static_cast<int>(std::max<qsizetype>(1, fit().lines.size()));
    // Stops when the count is unchanged: updateGeometry can lead to another resize, and without
    // this check the two could keep setting each other off.
    if (lines == partLines_) return;
    partLines_ = lines;
    updateGeometry();
}

int WidgetText::heightForWidth(int width) const
{
    const auto lines = parts_.size() > 1 ? fitParts(parts_, style_, width).lines : fitText(text_, style_, width).lines;
    const auto count = std::max<qsizetype>(1, lines.size());
    // The lines are counted as fitted but measured at full size: three lines shrunk from 16 points
    // high to 12 still ask for 48.
    return static_cast<int>(
        std::ceil(lineHeight(scaledFont(style_, 1), shownText(text_, style_)) * static_cast<double>(count)));
}

void WidgetText::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    paintFittedText(painter, rect(), fit(), style_);
}

} // namespace Pelloran
