/*
 * Draws the store picture of the widgets once per theme and writes each under its own name. The
 * stage renders four entries that share one moment of its clock; each picture is rounded, bordered
 * and paired with a rectangle in a grid measured in points. StoreShot::render receives the two
 * lines of text and a callback that paints this grid, so the layout stays in points and one
 * painter transform enlarges it. The entries are picked by index, which ties their order to the
 * layout.
 */
#include "Pelloran/programs/snapshots/WidgetShot.h"

#include "Pelloran/rules/benchmark/LocalTime.h"
#include "Pelloran/rules/catalog/PelloranText.h"
#include "Pelloran/views/kit/Shapes.h"
#include "Pelloran/programs/snapshots/PictureEffects.h"
#include "Pelloran/programs/snapshots/SnapshotFolder.h"
#include "Pelloran/programs/snapshots/SnapshotStage.h"
#include "Pelloran/programs/snapshots/StoreShot.h"
#include "Pelloran/views/widgetviews/WidgetFrame.h"

#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

namespace Pelloran {

namespace {

constexpr double gap = 24;
constexpr double zoom = 1.65;

// Fills what differs between the four widgets from the arguments and the rest with fixed values,
// the sample drives included. Without a drive key the choice names no drive.
HealthEntry entry(Support::Date date, std::optional<std::string> driveKey, WidgetStat stat, std::vector<WidgetStat> stats)
{
    HealthEntry made;
    made.date = date;
    made.drives = DriveSummary::previewSamples();
    made.choice.driveKey = std::move(driveKey);
    made.choice.stat = stat;
    made.choice.stats = std::move(stats);
    made.choice.fullColor = true;
    made.source = HealthEntry::Source::preview;
    made.lowSpacePercent = 10;
    return made;
}

// One widget with its border: black at 6 % in light, white at 10 % in dark.
QImage framed(SnapshotStage& stage, const HealthEntry& entry, WidgetFamily family, ColorScheme scheme)
{
    const QColor border = scheme == ColorScheme::light ? QColor::fromRgbF(0, 0, 0, 0.06f) : QColor::fromRgbF(1, 1, 1, 0.10f);
    return PictureEffects::rounded(stage.widget(entry, family, scheme), WidgetFrame::cornerRadius, border);
}

} // namespace

Support::Date WidgetShot::date(Support::Date fallback)
{
    // The starting instant is fixed, so runs on different days give the same result in one time
    // zone; the time zone decides which local day it falls on.
    return wallTimeOnDay(Support::dateFromUnixSeconds(1'800'000'000), 9, 41, 0).value_or(fallback);
}

std::vector<HealthEntry> WidgetShot::entries(Support::Date date)
{
    using S = WidgetStat;
    // run() draws these by position: 0 large, 1 and 2 small, 3 medium. Reordering them moves each
    // choice of stats into a widget of another size.
    return {
        entry(date, std::nullopt, S::healthScore, {S::temperature, S::freeSpace, S::dataWritten}),
        entry(date, std::nullopt, S::forecast, {S::temperature, S::dataWritten, S::powerOnHours}),
        entry(date, std::string("qvo"), S::speedCeiling, {S::temperature, S::dataWritten, S::powerOnHours}),
        entry(date, std::string("wd"), S::healthScore, {S::speedCeiling, S::freeSpace, S::temperature}),
    };
}

void WidgetShot::run(SnapshotStage& stage, SnapshotFolder& folder)
{
    const std::string headline = text("Your drives, at a glance on the desktop.");
    const std::string sub = text("Pick the drive and the stats. Small, medium and large.");
    for (const ColorScheme scheme : {ColorScheme::dark, ColorScheme::light}) {
        const auto made = entries(stage.clock().now());
        struct Placed {
            QImage picture;
            QRectF frame; // in the grid's points
        };
        const QSize largeSize = WidgetFrame::familySize(WidgetFamily::systemLarge);
        const QSize smallSize = WidgetFrame::familySize(WidgetFamily::systemSmall);
        const QSize mediumSize = WidgetFrame::familySize(WidgetFamily::systemMedium);
        const double columnHeight = smallSize.height() + gap + mediumSize.height();
        // The large widget stands left of a column made of the small row and the medium widget;
        // the taller of the two sides sets the height.
        const QSizeF gridSize(largeSize.width() + gap + mediumSize.width(), std::max<double>(largeSize.height(), columnHeight));
        const double column = largeSize.width() + gap;
        // Zero when the column sets the height, otherwise half the difference, which centres it
        // beside the large widget.
        const double columnTop = (gridSize.height() - columnHeight) / 2;
        // Centres the two small widgets and their gap over the medium one. Widths of 150 and 344
        // would give (344 − 324) / 2 = 10 points of indent.
        const double smallRowLeft = column + (mediumSize.width() - (2 * smallSize.width() + gap)) / 2;
        const std::vector<Placed> placed{
            {framed(stage, made[0], WidgetFamily::systemLarge, scheme), QRectF(QPointF(0, 0), QSizeF(largeSize))},
            {framed(stage, made[1], WidgetFamily::systemSmall, scheme), QRectF(QPointF(smallRowLeft, columnTop), QSizeF(smallSize))},
            {framed(stage, made[2], WidgetFamily::systemSmall, scheme),
             QRectF(QPointF(smallRowLeft + smallSize.width() + gap, columnTop), QSizeF(smallSize))},
            {framed(stage, made[3], WidgetFamily::systemMedium, scheme),
             QRectF(QPointF(column, columnTop + smallSize.height() + gap), QSizeF(mediumSize))},
        };
        const PictureEffects::Shadow shadow = scheme == ColorScheme::light ? PictureEffects::Shadow{0.14, 18, QPointF(0, 8)}
                                                                           : PictureEffects::Shadow{0.45, 22, QPointF(0, 12)};
        // Captures the placed pictures and the shadow by reference, so it must not be called after
        // this turn of the loop.
        const auto content = [&](QPainter& painter, const QRectF& area) {
            // 712 × 344 points scaled by 1.65 about the centre of a frame of
            // that size times 1.65, 24 points below the content's top.
            const QSizeF zoomed(gridSize.width() * zoom, gridSize.height() * zoom);
            // Centred across the area but fixed to its top; the 24 points above the grid are not
            // enlarged. A grid of 712 × 344 becomes 1174.8 × 567.6.
            const QRectF frame(area.left() + (area.width() - zoomed.width()) / 2, area.top() + gap, zoomed.width(),
                               zoomed.height());
            painter.save();
            // Moving before scaling keeps the offset in the canvas's own units; the other way
            // round the offset would grow by 1.65 as well.
            painter.translate(frame.topLeft());
            painter.scale(zoom, zoom);
            for (const Placed& widget : placed) PictureEffects::drawShadowed(painter, widget.picture, widget.frame, shadow);
            painter.restore();
        };
        const std::string name = scheme == ColorScheme::dark ? "store-6-widgets" : "store-6-widgets-light";
        folder.write(StoreShot::render(headline, sub, scheme, content), name);
    }
}

} // namespace Pelloran
