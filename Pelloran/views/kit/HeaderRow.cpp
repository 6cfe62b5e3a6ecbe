/*
 * Shows two texts on a shared baseline at opposite ends of a row of fixed height. Measuring and
 * painting are apart: `fit` stores the baseline and sets the height, and `paintEvent` relies on
 * that stored baseline. A change of text or font therefore has to run `fit` before the repaint, as
 * `setTrailing` does.
 */
#include "Pelloran/views/kit/HeaderRow.h"

#include "Pelloran/views/kit/Fonts.h"
#include "Pelloran/views/kit/Mirror.h"

#include <QtGui/QFontMetricsF>
#include <QtGui/QPainter>

#include <algorithm>
#include <cmath>

namespace Pelloran {

HeaderRow::HeaderRow(Words title, Words trailing, QWidget* parent)
    : QWidget(parent), title_(std::move(title)), trailing_(std::move(trailing))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    fit();
}

void HeaderRow::setTrailing(const QString& text)
{
    if (text == trailing_.text) return;
    trailing_.text = text;
    fit();
    update();
}

void HeaderRow::fit()
{
    // Lines are as tall as their texts are drawn: a script Inter lacks comes in a taller face.
    const Fonts::Line title = Fonts::line(title_.font, title_.text);
    const Fonts::Line trailing = Fonts::line(trailing_.font, trailing_.text);
    // Ascent and descent are each the larger of the two, perhaps from different texts: ascents 12
    // and 9 with descents 3 and 4 give a baseline at 12 and a height of 16.
    baseline_ = std::max(title.ascent, trailing.ascent);
    // Rounded up, so that a fraction of a pixel of the descent is not cut off.
    const int tall = static_cast<int>(std::ceil(baseline_ + std::max(title.descent, trailing.descent)));
    if (minimumHeight() != tall || maximumHeight() != tall) setFixedHeight(tall);
}

void HeaderRow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(title_.font);
    painter.setPen(title_.color);
    // The title at the leading edge, the second text at the trailing one:
    // swapped in a right-to-left layout.
    const double titleWidth = QFontMetricsF(title_.font).horizontalAdvance(title_.text);
    Mirror::drawText(painter, Mirror::textStart(*this, QPointF(0, baseline_), titleWidth), title_.text);
    painter.setFont(trailing_.font);
    painter.setPen(trailing_.color);
    if (const auto tracking = trailing_.tabularTracking) {
        // The tracking goes in as given: `tabularWidth` and `drawTabular` both turn it to 0 in a
        // language that is not tracked, so the measured and drawn widths agree.
        const double width = Fonts::tabularWidth(trailing_.font, trailing_.text, *tracking);
        Fonts::drawTabular(painter, Mirror::textStart(*this, QPointF(this->width() - width, baseline_), width),
                           Mirror::drawn(painter, trailing_.text), *tracking);
    } else {
        const double width = QFontMetricsF(trailing_.font).horizontalAdvance(trailing_.text);
        Mirror::drawText(painter, Mirror::textStart(*this, QPointF(this->width() - width, baseline_), width), trailing_.text);
    }
}

} // namespace Pelloran
