/*
 * Draws a drive's figures in three shapes: a large number with its unit, a row with caption and
 * value at opposite edges, and a cell with the caption above the value. All three take their
 * figure from the same reading function and show a dash when there is none. The large number and
 * the row paint their own text: they measure it, settle on a scale, and cut only what still does
 * not fit. The cell leaves that work to WidgetText. Size hints are measured with the same styles
 * that the painting uses.
 */
#include "Pelloran/views/widgetviews/StatViews.h"

#include "Pelloran/rules/catalog/PelloranText.h"
#include "Pelloran/views/kit/Mirror.h"
#include "Pelloran/views/kit/Palette.h"
#include "Pelloran/views/widgetviews/Stack.h"
#include "Pelloran/views/widgetviews/WidgetCaption.h"
#include "Pelloran/views/widgetviews/WidgetMarks.h"

#include <QtGui/QFontMetricsF>
#include <QtGui/QPainter>

#include <algorithm>
#include <cmath>

namespace Pelloran {

namespace {

constexpr const char* dash = "\u2014";

// The row and the cell both take their value style from here, so a figure starts at the same 14
// points in either, with digits of equal width.
WidgetTextStyle valueStyle(const QColor& color)
{
    auto style = widgetTextStyle(14, FontWeight::regular, color, 0.75);
    style.tabularDigits = true;
    return style;
}

// The large number with its small unit on one baseline; they shrink together
// down to half their size, then the number is cut.
class BigValue : public QWidget {
public:
    BigValue(const QString& number, const QString& unit, const Palette& palette) : number_(number), unit_(unit)
    {
        numberStyle_ = widgetTextStyle(34, FontWeight::light, palette.ink);
        numberStyle_.tabularDigits = true;
        unitStyle_ = widgetTextStyle(13, FontWeight::regular, palette.ink2);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }

    QSize sizeHint() const override
    {
        // The number's font alone sets the height, since the unit is set smaller and shares its
        // baseline.
        return QSize(static_cast<int>(std::ceil(naturalWidth(1))), static_cast<int>(std::ceil(QFontMetricsF(numberStyle_.font).height())));
    }
    // No least width, so a narrow column can squeeze the figure and leave it to paintEvent to
    // shrink or cut it. The least height stays that of the line at full size.
    QSize minimumSizeHint() const override { return QSize(0, sizeHint().height()); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::TextAntialiasing);
        // The figure leads its unit; both read the right way.
        Mirror::mirrorShapes(painter, *this);
        const double available = width();
        // A natural width of 120 in a box of 90 gives 0.75. One of 240 gives 0.375, which is held
        // at 0.5, and the number is cut further down. Taking the width as at least 1 keeps an
        // empty figure from dividing by zero.
        double scale = std::clamp(available / std::max(naturalWidth(1), 1.0), 0.5, 1.0);
        // A box shorter than the figure's ink (a row of taller lines above
        // and below it took the height) shrinks it too, down to the same half.
        QRectF ink = inkAt(scale);
        if (ink.height() > height()) {
            // At a scale of 0.8, ink 20 high in a box of 15 leads to 0.8 * 15 / 20 = 0.6. The ink
            // is then measured again, because the baseline is placed by it.
            scale = std::max(0.5, scale * height() / ink.height());
            ink = inkAt(scale);
        }
        const QFont numberFont = scaledFont(numberStyle_, scale);
        const QFont unitFont = scaledFont(unitStyle_, scale);
        const QFontMetricsF numberMetrics(numberFont, painter.device());
        // The line centred in the height it is given; its face's line may
        // reach past it, its ink may not.
        double baseline = (height() - numberMetrics.height()) / 2 + numberMetrics.ascent();
        // Ink is measured from the baseline, so its top is negative. In a box 20 high with ink
        // from -18 to 4, the min allows a baseline of 16 at most and the max then sets it to 18:
        // when both ends cannot fit, the top stays whole and the bottom loses 2 points.
        baseline = std::max(std::min(baseline, height() - ink.bottom()), -ink.top());
        QString number = number_;
        const double unitWidth = unit_.isEmpty() ? 0 : gap * scale + lineWidth(unit_, unitFont, unitStyle_);
        if (lineWidth(number, numberFont, numberStyle_) + unitWidth > available) {
            // Only the number is cut, to the width that the unit and its gap leave; the unit stays
            // whole. When they leave nothing, the width is 0 and not negative.
            number = numberMetrics.elidedText(number, Qt::ElideRight, std::max(0.0, available - unitWidth));
        }
        painter.setFont(numberFont);
        painter.setPen(numberStyle_.color);
        Fonts::drawTabular(painter, QPointF(0, baseline), number, numberFont.letterSpacing());
        if (unit_.isEmpty()) return;
        // Measured again, because the number may have been cut and the unit has to follow what was
        // drawn.
        const double x = lineWidth(number, numberFont, numberStyle_) + gap * scale;
        painter.setFont(unitFont);
        painter.setPen(unitStyle_.color);
        Mirror::drawText(painter, QPointF(x, baseline), unit_);
    }

private:
    static constexpr double gap = 3;

    // Where the number and its unit put ink at a scale, from the baseline.
    QRectF inkAt(double scale) const
    {
        QRectF ink = QFontMetricsF(scaledFont(numberStyle_, scale)).tightBoundingRect(number_);
        // A letter of the unit can reach lower than the digits, so both count towards the ink.
        if (!unit_.isEmpty()) ink |= QFontMetricsF(scaledFont(unitStyle_, scale)).tightBoundingRect(unit_);
        return ink;
    }

    double naturalWidth(double scale) const
    {
        double width = lineWidth(number_, scaledFont(numberStyle_, scale), numberStyle_);
        // The gap shrinks with the type, from 3 points at full size to 1.5 at half, just as
        // paintEvent reckons it.
        if (!unit_.isEmpty()) width += gap * scale + lineWidth(unit_, scaledFont(unitStyle_, scale), unitStyle_);
        return width;
    }

    QString number_;
    QString unit_;
    WidgetTextStyle numberStyle_;
    WidgetTextStyle unitStyle_;
};

} // namespace

std::string statValueText(const std::optional<StatReading>& reading) { return reading ? reading->text() : dash; }

BigStat::BigStat(WidgetStat stat, const DriveSummary& drive, const WidgetEnvironment& environment, QWidget* parent)
    : QWidget(parent), reading_(Pelloran::reading(stat, drive))
{
    const Palette palette(environment.scheme);
    Stack stack(Stack::Axis::vertical, 2, Qt::AlignLeft, this);
    Stack header(Stack::Axis::horizontal, 0, Qt::AlignTop); // the spacer alone parts caption and mark
    header.fill(widgetCaption(caption(stat), palette));
    header.spacer(4);
    header.add(makeLogoMark(palette.ink3, 18, 12));
    stack.add(header.layout());
    const QString number = QString::fromStdString(reading_ ? reading_->number : dash);
    const QString unit = QString::fromStdString(reading_ ? reading_->unit : "");
    stack.fill(new BigValue(number, unit, palette));
    std::string note;
    // A missing reading and a reading without a note are different cases: the first shows a dash
    // and says so below, the second shows its number over an empty note. The note's line is added
    // either way.
    if (!reading_) note = text("Not reported");
    else if (reading_->note) note = *reading_->note;
    stack.fill(widgetText(note, widgetTextStyle(10.5, FontWeight::regular, palette.ink3)));
}

StatRow::StatRow(WidgetStat stat, const DriveSummary& drive, const WidgetEnvironment& environment, QWidget* parent)
    : QWidget(parent), caption_(QString::fromStdString(Pelloran::caption(stat))),
      value_(QString::fromStdString(statValueText(Pelloran::reading(stat, drive))))
{
    const Palette palette(environment.scheme);
    captionStyle_ = widgetCaptionStyle(palette);
    valueStyle_ = valueStyle(palette.ink);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // The row paints its texts itself and has no child labels, so a screen reader learns them from
    // this name.
    setAccessibleName(caption_ + QStringLiteral(" ") + value_);
}

namespace {

constexpr double rowPadding = 3;
// 16 points in all. sizeHint adds them and paintEvent takes them off again, so both must keep
// using this one constant.
constexpr double rowGap = 6 + 4 + 6; // spacing, the spacer's least length, spacing

} // namespace

QSize StatRow::sizeHint() const
{
    const QFontMetricsF captionMetrics(captionStyle_.font);
    const QFontMetricsF valueMetrics(valueStyle_.font);
    // Both texts sit on one baseline, so the greater ascent and the greater descent count, even
    // from different fonts. With 10 and 3 for the caption and 13 and 4 for the value, the row is
    // 13 + 4 + 2 * 3 = 23 high.
    const double ascent = std::max(captionMetrics.ascent(), valueMetrics.ascent());
    const double descent = std::max(captionMetrics.descent(), valueMetrics.descent());
    const double width = lineWidth(shownText(caption_, captionStyle_), scaledFont(captionStyle_, 1), captionStyle_) +
                         rowGap + lineWidth(value_, valueStyle_.font, valueStyle_);
    return QSize(static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(ascent + descent + 2 * rowPadding)));
}

// The row may be squeezed to any width, as paintEvent copes with that, but not below its height.
QSize StatRow::minimumSizeHint() const { return QSize(0, sizeHint().height()); }

void StatRow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // The caption leads, the value stands at the trailing edge; both read the right way.
    Mirror::mirrorShapes(painter, *this);
    const QFont captionFont = scaledFont(captionStyle_, 1);
    const QFontMetricsF captionMetrics(captionFont);
    const QFontMetricsF valueMetrics(valueStyle_.font);
    const double baseline = rowPadding + std::max(captionMetrics.ascent(), valueMetrics.ascent());

    // The value gives way first, shrinking to its least scale; past that the
    // caption gives up width and is cut, and the figure stays whole.
    const double captionNatural = lineWidth(shownText(caption_, captionStyle_), captionFont, captionStyle_);
    const double valueLeast = lineWidth(value_, scaledFont(valueStyle_, valueStyle_.minimumScale), valueStyle_);
    // In a row 150 wide, a caption of 80 and a value that needs 60 at its least leave 150 - 16 -
    // 60 = 74, so the caption is cut to 74. In a row too narrow for the value alone the sum turns
    // negative, is held at 0, and no caption is painted.
    const double captionWidth =
        std::clamp(std::min(captionNatural, width() - rowGap - valueLeast), 0.0, static_cast<double>(width()));
    if (captionWidth > 0) {
        paintFittedText(painter, QRectF(0, baseline - captionMetrics.ascent(), captionWidth, captionMetrics.height()),
                        fitText(caption_, captionStyle_, captionWidth), captionStyle_);
    }

    // In the same row this gives 150 - 74 - 16 = 60, just the value's least width. A caption of 40
    // would leave it 94 and less need to shrink.
    const double room = std::max(0.0, width() - captionWidth - rowGap);
    const auto valueFit = fitText(value_, valueStyle_, room);
    // The lines below read the first line, so a fit without lines has to end here.
    if (valueFit.lines.isEmpty()) return;
    const QFont valueFont = scaledFont(valueStyle_, valueFit.scale);
    const double valueWidth = lineWidth(valueFit.lines.front(), valueFont, valueStyle_);
    painter.setFont(valueFont);
    painter.setPen(valueStyle_.color);
    // Starts its own measured width before the edge, so that values of different lengths all end
    // at the same place.
    Fonts::drawTabular(painter, QPointF(width() - valueWidth, baseline), valueFit.lines.front(), valueFont.letterSpacing());
}

StatCell::StatCell(WidgetStat stat, const DriveSummary& drive, const WidgetEnvironment& environment, QWidget* parent)
    : QWidget(parent), value_(QString::fromStdString(statValueText(Pelloran::reading(stat, drive))))
{
    const Palette palette(environment.scheme);
    Stack stack(Stack::Axis::vertical, 2, Qt::AlignLeft, this);
    stack.fill(widgetCaption(caption(stat), palette));
    stack.fill(new WidgetText(value_, valueStyle(palette.ink)));
    // Takes extra width but no extra height, so cells side by side can spread over their row.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

} // namespace Pelloran
