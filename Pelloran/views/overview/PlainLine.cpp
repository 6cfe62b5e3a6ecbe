/*
 * Paints short texts straight onto widgets and measures them with the same fonts, so that layouts
 * reserve the room the text takes. The single-line widget sizes itself from its current string and
 * shortens that string only while painting, so the stored text and the accessible name stay whole.
 * The paragraph widget sends both its height queries and its painting through one layout routine,
 * which keeps the wrapped lines and the reported height in step. Two helpers supply the font and
 * the capitals for captions.
 */
#include "Pelloran/views/overview/PlainLine.h"

#include "Pelloran/views/kit/Fonts.h"
#include "Pelloran/views/kit/LanguageLook.h"
#include "Pelloran/views/kit/Mirror.h"
#include "Pelloran/views/kit/MirrorText.h"

#include <QtCore/QLocale>
#include <QtGui/QFontMetricsF>
#include <QtGui/QPainter>
#include <QtGui/QTextCharFormat>
#include <QtGui/QTextLayout>
#include <QtGui/QTextOption>

#include <cmath>

namespace Pelloran {

// Tracking goes into the stored font before anything measures it, so the size hint and the
// painting both include it.
PlainLine::PlainLine(const QString& text, const QFont& font, const QColor& color, QWidget* parent,
                     Qt::Alignment alignment, double tracking)
    : QWidget(parent), text_(text), font_(font), color_(color), alignment_(alignment)
{
    if (tracking != 0) Fonts::setTracking(font_, tracking);
    setAccessibleName(text);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

// The natural width follows the text, so a change needs a new layout as well as a repaint; an
// equal text costs neither.
void PlainLine::setText(const QString& text)
{
    if (text == text_) return;
    text_ = text;
    setAccessibleName(text);
    updateGeometry();
    update();
}

QSize PlainLine::sizeHint() const
{
    const auto line = Fonts::line(font_, text_);
    return {static_cast<int>(std::ceil(line.width)), static_cast<int>(std::ceil(line.height()))};
}

void PlainLine::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(font_);
    painter.setPen(color_);
    // One line: given less room than its text needs, it ends with an ellipsis.
    const QString shown = Mirror::elided(QFontMetricsF(font_), text_, width());
    // QPainter::drawText with a string paints it as it is: no markup, no mnemonics.
    painter.drawText(QRectF(rect()), static_cast<int>(alignment_ | Qt::AlignVCenter) | Qt::TextSingleLine, shown);
}

LeadParagraph::LeadParagraph(const QString& lead, const QString& rest, const QFont& leadFont, const QFont& restFont,
                             const QColor& color, double lineSpacing, QWidget* parent)
    : QWidget(parent), lead_(lead), rest_(rest), leadFont_(leadFont), restFont_(restFont), color_(color),
      lineSpacing_(lineSpacing)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setAccessibleName(lead + rest);
}

// Breaks the text into lines no wider than `width` and returns their total height; it paints only
// when given a painter. Measuring passes null, so both uses break the lines alike.
double LeadParagraph::layOut(double width, QPainter* painter) const
{
    QTextLayout layout(lead_ + rest_, restFont_);
    QTextCharFormat bold;
    bold.setFont(leadFont_);
    // The lead's format covers the first lead_.size() characters of the joined string; the rest
    // keeps the layout's own font.
    layout.setFormats({QTextLayout::FormatRange{0, static_cast<int>(lead_.size()), bold}});
    QTextOption option = Mirror::paragraph(layoutDirection(), QTextOption::WordWrap);
    // Lines start at the leading edge of the layout, whatever the text's own direction.
    option.setAlignment(Mirror::leading(layoutDirection()));
    layout.setTextOption(option);
    layout.beginLayout();
    double y = 0;
    bool first = true;
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        line.setLineWidth(width);
        // Spacing goes between lines, not before the first: three lines of 16 with a spacing of 4
        // give 56.
        if (!first) y += lineSpacing_;
        line.setPosition(QPointF(0, y));
        y += line.height();
        first = false;
    }
    layout.endLayout();
    if (painter) layout.draw(painter, QPointF(0, 0));
    return y;
}

int LeadParagraph::heightForWidth(int width) const
{
    // A width of zero or less is measured as 1, so the layout gets a positive width.
    return static_cast<int>(std::ceil(layOut(std::max(width, 1), nullptr)));
}

QSize LeadParagraph::sizeHint() const { return {280, heightForWidth(280)}; }

QSize LeadParagraph::minimumSizeHint() const { return {80, heightForWidth(80)}; }

void LeadParagraph::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setPen(color_);
    layOut(width(), &painter);
}

QFont captionFont(double tracking)
{
    QFont font = Fonts::mono();
    Fonts::setTracking(font, tracking);
    return font;
}

QString captionText(const std::string& text) { return LanguageLook::capitals(QString::fromStdString(text)); }

} // namespace Pelloran
