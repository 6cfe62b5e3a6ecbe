/*
 * Paints one line of text fitted to the widget's present width. fittedFont shrinks the font first,
 * shownText then shortens what still does not fit, and paintEvent draws the outcome. The fit is
 * worked out afresh on each call, so a resize leaves nothing stale.
 */
#include "Pelloran/views/menubar/PanelText.h"

#include "Pelloran/views/kit/Fonts.h"
#include "Pelloran/views/kit/Mirror.h"
#include "Pelloran/views/kit/MirrorText.h"
#include "Pelloran/views/kit/NameGivesWay.h"

#include <QtGui/QFontMetricsF>
#include <QtGui/QPainter>

#include <algorithm>
#include <cmath>

namespace Pelloran {

PanelText::PanelText(const QString& text, const QFont& font, const QColor& color, QWidget* parent)
    : QWidget(parent), text_(text), font_(font), color_(color)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setAccessibleName(text_);
}

void PanelText::setText(const QString& text)
{
    // A stored sentence must be dropped even when the text is equal, because it changes how the
    // line is cut.
    if (text == text_ && !sentence_) return;
    text_ = text;
    sentence_.reset();
    setAccessibleName(text_);
    updateGeometry();
    update();
}

void PanelText::setSentence(const NamedSentence& sentence)
{
    // setText clears sentence_, so the sentence is stored after it; the other way round it would
    // be lost.
    setText(QString::fromStdString(sentence.text()));
    sentence_ = sentence;
}

void PanelText::setColor(const QColor& color)
{
    color_ = color;
    update();
}

void PanelText::setMinimumScale(double scale)
{
    // The floor keeps the font size above zero, and the ceiling means the text is never enlarged.
    minimumScale_ = std::clamp(scale, 0.1, 1.0);
    updateGeometry();
}

void PanelText::setTabular(bool tabular)
{
    tabular_ = tabular;
    updateGeometry();
    update();
}

void PanelText::setTrailing(bool trailing)
{
    trailing_ = trailing;
    update();
}

void PanelText::setTracking(double points)
{
    tracking_ = points;
    updateGeometry();
    update();
}

double PanelText::widthOf(const QString& text, const QFont& font) const
{
    if (tabular_) return Fonts::tabularWidth(font, text, tracking_);
    QFont tracked = font;
    if (tracking_ != 0) Fonts::setTracking(tracked, tracking_);
    return QFontMetricsF(tracked).horizontalAdvance(text);
}

QFont PanelText::fittedFont() const
{
    QFont font = font_;
    const double natural = naturalWidth(font);
    const double room = width();
    if (natural > room && natural > 0) {
        // With a natural width of 200, room for 150 and a minimum of 0.8, the ratio 0.75 is raised
        // to 0.8. The line is then still about 160 wide, and shownText has to cut it.
        const double scale = std::max(minimumScale_, room / natural);
        if (scale < 1) font.setPointSizeF(font.pointSizeF() * scale);
    }
    return font;
}

QString PanelText::shownText() const
{
    const QFont font = fittedFont();
    const double room = width();
    // The half point absorbs rounding, so a line scaled to fill the room exactly is not cut.
    if (widthOf(text_, font) <= room + 0.5) return text_;
    QString shown = text_;
    if (sentence_) {
        shown = nameGivesWay(*sentence_, [&](const QString& line) { return widthOf(line, font) <= room + 0.5; });
        // Shortening the name may not be enough; what is still too wide goes on to the ellipsis
        // below.
        if (widthOf(shown, font) <= room + 0.5) return shown;
    }
    QFont drawn = font;
    if (tracking_ != 0) Fonts::setTracking(drawn, tracking_);
    return Mirror::elided(QFontMetricsF(drawn), shown, room);
}

QSize PanelText::sizeHint() const
{
    // Measured with the unshrunk font and rounded up, so a line given its hinted width keeps its
    // full size.
    return QSize(static_cast<int>(std::ceil(naturalWidth(font_))),
                 static_cast<int>(std::ceil(Fonts::line(font_, text_).height())));
}

QSize PanelText::minimumSizeHint() const
{
    // Below the shrunk width the text ends with an ellipsis instead.
    return QSize(0, sizeHint().height());
}

void PanelText::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QFont font = fittedFont();
    const double room = width();
    const QString shown = shownText();
    QFont drawn = font;
    if (tracking_ != 0) Fonts::setTracking(drawn, tracking_);
    const QFontMetricsF metrics(drawn);
    const double shownWidth = tabular_ ? Fonts::tabularWidth(font, shown, tracking_) : metrics.horizontalAdvance(shown);
    // With room for 100 and text 60 wide, trailing text starts at 40; text wider than the room
    // starts at 0.
    const double x = trailing_ ? std::max(0.0, room - shownWidth) : 0;
    const auto line = Fonts::line(drawn, shown);
    const double baseline = (height() - line.height()) / 2 + line.ascent;
    painter.setPen(color_);
    painter.setFont(drawn);
    const QPointF start = Mirror::textStart(*this, QPointF(x, baseline), shownWidth);
    if (tabular_) Fonts::drawTabular(painter, start, Mirror::drawn(painter, shown), tracking_);
    else painter.drawText(start, Mirror::drawn(painter, shown));
}

} // namespace Pelloran
