/*
 * Shows mounted volumes as bars, from one painted rail up to the small widget's whole volume
 * block. SmallVolumes makes the list of bars from a drive and passes it to VolumeBars, which cuts
 * it to cells and places each in a grid as a VolumeBarRow or a count. Each row in turn holds a
 * VolumeRail. Everything is laid out once, in the constructors, so a changed drive needs new
 * widgets.
 */
#include "Pelloran/views/widgetviews/VolumeViews.h"

#include "Pelloran/rules/catalog/PelloranText.h"
#include "Pelloran/views/kit/Fonts.h"
#include "Pelloran/views/widgetviews/Stack.h"
#include "Pelloran/views/widgetviews/WidgetCaption.h"
#include "Pelloran/views/widgetviews/WidgetMarks.h"

#include <QtGui/QLinearGradient>
#include <QtGui/QPainter>
#include <QtWidgets/QGridLayout>

#include <algorithm>
#include <cmath>

namespace Pelloran {

VolumeRail::VolumeRail(double fraction, bool warn, const Palette& palette, QWidget* parent)
    : QWidget(parent), fraction_(fraction), warn_(warn), palette_(palette)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(QString());
}

void VolumeRail::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // NaN is tested first, because std::clamp would hand it back unchanged and it would reach the
    // drawing.
    const double fraction = std::isnan(fraction_) ? 0 : std::clamp(fraction_, 0.0, 1.0);
    const double fill = width() * fraction;
    const QColor colour = warn_ ? palette_.orange : palette_.ink;
    // At the fixed height of 8 the track runs from 2.5 to 5.5, so the tick stands out 2.5 above
    // and below it.
    const double trackTop = (height() - 3) / 2.0;
    painter.fillRect(QRectF(0, trackTop, width(), 3), palette_.inkFaint);
    if (fill > 0) {
        // The gradient spans the fill, not the whole width, so the full colour is reached at the
        // tick whatever the share.
        QLinearGradient gradient(QPointF(0, 0), QPointF(fill, 0));
        gradient.setColorAt(0, withOpacity(colour, 0.22));
        gradient.setColorAt(1, colour);
        painter.fillRect(QRectF(0, trackTop, fill, 3), gradient);
    }
    // The tick is centred on the fill's end: 100 wide and half full, it covers 49 to 51. An empty
    // volume still shows it, held at 0 to 2.
    painter.fillRect(QRectF(std::max(fill - 1, 0.0), 0, 2, 8), colour);
}

VolumeBarRow::VolumeBarRow(const VolumeBar& bar, const Palette& palette, QWidget* parent) : QWidget(parent)
{
    setAccessibleName(QString::fromStdString(bar.voiceOverText()));
    Stack stack(Stack::Axis::vertical, 1, Qt::AlignLeft, this);

    Stack nameLine(Stack::Axis::horizontal, 5, Qt::AlignVCenter);
    nameLine.fill(widgetText(bar.name, widgetTextStyle(10.5, FontWeight::medium, palette.ink)), 1);
    if (bar.isTimeMachine) {
        WidgetTextStyle tag;
        tag.font = Fonts::monospaced(8, FontWeight::medium);
        tag.color = palette.ink3;
        tag.upperCase = true;
        tag.tracking = 0.6;
        auto* tagText = new WidgetText(QString::fromStdString(text("Time Machine")), tag);
        // Fixed at its own width, so a long name gives way and not the tag.
        tagText->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        nameLine.add(tagText);
    }
    stack.add(nameLine.layout());

    Stack railLine(Stack::Axis::horizontal, 6, Qt::AlignVCenter);
    railLine.fill(new VolumeRail(bar.usedFraction(), bar.isLow, palette), 1);
    auto freeStyle = widgetTextStyle(10, FontWeight::regular, bar.isLow ? palette.orange : palette.ink2);
    freeStyle.tabularDigits = true;
    auto* free = widgetText(bar.freeText(), freeStyle);
    // Fixed too, so a narrow row shortens the rail and leaves the figure whole.
    free->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    railLine.add(free);
    stack.add(railLine.layout());
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

VolumeBars::VolumeBars(const std::vector<VolumeBar>& bars, std::int64_t limit, int columns, bool moreInLastPlace,
                       const Palette& palette, QWidget* parent)
    : QWidget(parent), cells_(volumeCells(bars, limit, moreInLastPlace))
{
    // The column count divides the index below, so it must be at least 1.
    columns = std::max(columns, 1);
    if (bars.empty()) {
        Stack stack(Stack::Axis::vertical, 0, Qt::AlignLeft, this);
        stack.fill(widgetText(text("No volumes mounted"), widgetTextStyle(11, FontWeight::regular, palette.ink2)));
        return;
    }
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(14);
    grid->setVerticalSpacing(4);
    // Columns without a cell get the stretch too, so a lone bar in two columns takes about half
    // the width.
    for (int column = 0; column < columns; ++column) grid->setColumnStretch(column, 1);
    for (std::size_t index = 0; index < cells_.size(); ++index) {
        // Cells run along each row first: with two columns, index 3 lands in row 1, column 1.
        const int row = static_cast<int>(index) / columns;
        const int column = static_cast<int>(index) % columns;
        QWidget* place = nullptr;
        // Any content that is not a bar is read as the count, and std::get throws on another type,
        // so a new kind of cell needs its own branch.
        if (const auto* bar = std::get_if<VolumeBar>(&cells_[index].content)) {
            place = new VolumeBarRow(*bar, palette);
        } else {
            auto* more = new QWidget;
            Stack stack(Stack::Axis::vertical, 0, Qt::AlignLeft, more);
            stack.gap(2);
            stack.fill(widgetText(formatted("+ %lld more", {std::get<std::int64_t>(cells_[index].content)}),
                                  widgetTextStyle(10.5, FontWeight::regular, palette.ink3)));
            place = more;
        }
        // Keeps a short count cell level with the names of the bars beside it.
        grid->addWidget(place, row, column, Qt::AlignTop);
    }
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

SmallVolumes::SmallVolumes(const DriveSummary& drive, std::int64_t lowPercent, const Palette& palette, QWidget* parent)
    : QWidget(parent)
{
    const auto bars = VolumeBar::bars(drive, lowPercent);
    // Counted from the full list: five bars hide three. The size is made signed before the
    // subtraction, as an unsigned 1 - 2 would wrap to a huge count.
    hidden_ = std::max<std::int64_t>(static_cast<std::int64_t>(bars.size()) - 2, 0);
    Stack stack(Stack::Axis::vertical, 6, Qt::AlignLeft, this);
    Stack captionRow(Stack::Axis::horizontal, 0, Qt::AlignTop); // the spacer alone parts caption and mark
    captionRow.fill(widgetCaption(text("Volumes"), palette), 1);
    captionRow.spacer(4);
    if (hidden_ > 0) {
        auto* count = widgetCaption(formatted("+ %lld more", {hidden_}), palette);
        count->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        captionRow.add(count);
    } else {
        captionRow.add(makeLogoMark(palette.ink3, 18, 12));
    }
    stack.add(captionRow.layout());
    // The limit of 2 must match the 2 taken off for the hidden count. The caption already carries
    // that count, so both places go to bars.
    stack.fill(new VolumeBars(bars, 2, 1, false, palette));
}

} // namespace Pelloran
