/*
 * Paints a single trend chart, for temperature, score or life, and the row of dates that goes
 * under it. A TrendGeometry turns day indices into x and values into y, and painting and pointer
 * lookup build it through the same geometry function, so the marked day is the one under the
 * pointer. paint is handed everything it draws and works from back to front: hatching, grid,
 * curves, then the hover line. A hover found by the mouse is stored and passed on through write_,
 * while one set from outside is only stored.
 */
#include "Pelloran/views/historypage/TrendChart.h"

#include "DriveKit/text/LocalFormat.h"
#include "Pelloran/rules/catalog/PelloranText.h"
#include "Pelloran/views/historypage/ChartPainting.h"

#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>

namespace Pelloran {

namespace {

using TrendText::Chart;
using namespace ChartPainting;
using Day = TrendSeries::Day;

// The whole canvas, margins included: labels may leave the plot but are kept inside the widget.
PlotRect bounds(QSizeF size) { return PlotRect{0, 0, size.width(), size.height()}; }

const TrendScale& percentScale() { return TrendScale::percent(); }

void strokeRect(QPainter& painter, const QRectF& rect, const QPen& pen)
{
    QPainterPath path;
    path.addRect(rect);
    painter.strokePath(path, pen);
}

// Hatches each stretch that hatching() returns down to bottomY. The lines are clipped to the
// stretch's rectangle, so they may run past its edges.
void drawHatching(QPainter& painter, const std::vector<Day>& days, const TrendGeometry& geometry, double bottomY,
                  const Palette& palette)
{
    const QPen hatchPen = pen(withOpacity(palette.context, 0.28), 0.75, Qt::FlatCap, Qt::MiterJoin);
    for (const Hatch& hatch : hatching(days, geometry, bottomY)) {
        QPainterPath lines;
        for (const auto& [from, to] : hatch.lines) {
            lines.moveTo(from.x, from.y);
            lines.lineTo(to.x, to.y);
        }
        // Saved and restored for each stretch because IntersectClip narrows the clip already in
        // force. Without the restore, the second of two separate stretches would be clipped to
        // where it overlaps the first, which is nowhere.
        painter.save();
        painter.setClipRect(rect(hatch.rect), Qt::IntersectClip);
        painter.strokePath(lines, hatchPen);
        painter.restore();
    }
}

void drawGrid(QPainter& painter, QSizeF size, Chart chart, const TrendScale& scale, const TrendGeometry& geometry,
              const Palette& palette)
{
    const PlotRect plot = geometry.plot();
    const QFont font = labelFont(10.5);
    for (std::size_t k = 0; k < scale.ticks.size(); ++k) {
        const double y = geometry.y(static_cast<double>(scale.ticks[k]), scale.lo, scale.hi);
        // The outline of a 0.5 pt high rectangle is stroked 1 pt wide, half a point to each side,
        // so the grid line covers y - 0.5 to y + 1 and looks 1.5 pt thick.
        strokeRect(painter, QRectF(plot.minX(), y, plot.width, 0.5),
                   pen(k == 0 ? palette.edgeLo : palette.hairline, 1, Qt::SquareCap, Qt::MiterJoin));
        // The last tick counts as the top one, and the first gets the edge colour above, so the
        // scale's ticks have to be in ascending order.
        const bool top = k + 1 == scale.ticks.size();
        // Anchor 1, 0.5 puts the label's right edge 8 pt left of the plot and centres it on the
        // grid line.
        drawText(painter, upper(TrendChart::tickLabel(chart, scale.ticks[k], top)), font, palette.ink3,
                 {plot.minX() - 8, y}, 1, 0.5, bounds(size));
    }
}

// A dot with a ring in the window colour that sets it off from the lines beneath. The 2 pt stroke
// lies half inside the circle, and filling afterwards covers that half: a diameter of 8 gives a
// full 8 pt dot in a 1 pt ring, 10 pt across. Filling first would leave just 6 pt of ink.
void drawDot(QPainter& painter, PlotPoint centre, double diameter, const Palette& palette)
{
    QPainterPath dot;
    dot.addEllipse(QPointF(centre.x, centre.y), diameter / 2, diameter / 2);
    painter.strokePath(dot, pen(palette.window, 2, Qt::FlatCap, Qt::MiterJoin));
    painter.fillPath(dot, palette.ink);
}

void drawTemperature(QPainter& painter, QSizeF size, const TrendSeries& series, const TrendScale& scale,
                     const TrendGeometry& geometry, const Palette& palette)
{
    const auto& days = series.days;
    // The faint band goes down first, then the lighter line of lows, then the highs, so the
    // stronger line stays on top wherever they meet.
    fillBand(painter, temperatureBandPath(days, geometry, scale.lo, scale.hi), withOpacity(palette.ink, 0.08));
    strokeRoundJoined(painter, size, linePath(dayValues(days, &Day::tempLow), geometry, scale.lo, scale.hi),
                      pen(withOpacity(palette.ink, 0.45), 1, Qt::FlatCap, Qt::RoundJoin));
    strokeRoundJoined(painter, size, linePath(dayValues(days, &Day::tempHigh), geometry, scale.lo, scale.hi),
                      pen(palette.ink, 1.75, Qt::FlatCap, Qt::RoundJoin));
    if (const auto hottest = series.hottestOfLast30()) {
        const PlotPoint at{geometry.x(hottest->index),
                           geometry.y(static_cast<double>(hottest->temperature), scale.lo, scale.hi)};
        drawDot(painter, at, 8, palette);
        // The text is centred over the dot with its bottom 8 pt above the dot's centre. Ring
        // included, the dot reaches 5 pt up, which leaves 3 pt between them unless the canvas edge
        // moves the text.
        drawText(painter, upper(formatted("30-day high · %@", {TrendText::temperature(hottest->temperature)})),
                 labelFont(10.5), palette.ink2, {at.x, at.y - 8}, 0.5, 1, bounds(size));
    }
}

void drawSteps(QPainter& painter, const std::vector<std::optional<double>>& values, const TrendGeometry& geometry,
               const TrendScale& scale, const QPen& linePen, const Palette& palette)
{
    // The dotted bridges are drawn first, so the solid steps cover them where they touch.
    painter.strokePath(path(bridgePath(values, geometry, scale.lo, scale.hi)),
                       pen(withOpacity(palette.ink, 0.35), 1, Qt::FlatCap, Qt::MiterJoin, {1, 3}));
    painter.strokePath(path(stepPath(values, geometry, scale.lo, scale.hi)), linePen);
}

// Marks one day with a vertical line and a dot on each value the day has; a missing value gets no
// dot. The index has to lie within series.days, which paint checks before calling. With a tier
// band the line runs on to the bottom of the band.
void drawHover(QPainter& painter, Chart chart, const TrendSeries& series, std::size_t index, const TrendScale& scale,
               const TrendGeometry& geometry, const std::optional<TrendGeometry>& band, const Palette& palette)
{
    const PlotRect plot = geometry.plot();
    const double x = geometry.x(index);
    const double bottom = band ? band->plot().maxY() : plot.maxY();
    QPainterPath line;
    line.moveTo(x, plot.minY());
    line.lineTo(x, bottom);
    painter.strokePath(line, pen(palette.ink3, 1, Qt::FlatCap, Qt::MiterJoin));
    const Day& day = series.days[index];
    const auto dot = [&](const std::optional<std::int64_t>& value) {
        if (value) drawDot(painter, {x, geometry.y(static_cast<double>(*value), scale.lo, scale.hi)}, 7, palette);
    };
    switch (chart) {
    case Chart::temperature:
        dot(day.tempHigh);
        dot(day.tempLow);
        break;
    case Chart::score:
        dot(day.score);
        // The tier is placed on the band's own scale of 1 to 5, not on the score's scale, and
        // needs both a known level and a band.
        if (const auto level = tierLevel(day.tier); level && band) drawDot(painter, {x, band->y(*level, 1, 5)}, 7, palette);
        break;
    case Chart::life:
        dot(day.lifeUsed);
        dot(day.spare);
        break;
    }
}

} // namespace

TrendChart::TrendChart(TrendText::Chart chart, std::shared_ptr<const TrendSeries> series, const Palette& palette,
                       QWidget* parent)
    : QWidget(parent), chart_(chart), series_(std::move(series)), palette_(palette)
{
    // Time runs left to right in every language, a right-to-left one too.
    setLayoutDirection(Qt::LeftToRight);
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The height depends on the kind of chart alone, and sizeHint and minimumSizeHint read it from
    // the same layout.
    setFixedHeight(static_cast<int>(TrendLayout::of(chart_).height));
    // One element for a screen reader: the chart told in sentences.
    setAccessibleName(QString::fromStdString(TrendText::summary(chart_, series_->days)));
}

// Marks a day from outside. Unlike pointerAt it does not call write_, so an owner that passes a
// hover on to other charts sets off no further calls.
void TrendChart::setHovered(std::optional<std::size_t> index)
{
    if (index == hovered_) return;
    hovered_ = index;
    update();
}

void TrendChart::pointerAt(std::optional<double> x)
{
    std::optional<std::size_t> index;
    // The lookup uses x alone, so the pointer marks a day at any height in the widget, over the
    // labels too.
    if (x) index = geometry(chart_, QSizeF(size()), series_->days.size()).index(*x);
    if (index == hovered_) return;
    hovered_ = index;
    update();
    // Called last, when hovered_ already holds the new index: a handler that calls setHovered on
    // this chart with the same index returns at once.
    if (write_) write_(index);
}

TrendGeometry TrendChart::geometry(TrendText::Chart chart, QSizeF size, std::size_t days)
{
    const TrendLayout layout = TrendLayout::of(chart);
    return TrendGeometry{size.width(), size.height(), days, layout.top, layout.bottom};
}

// Writes the unit on the top tick only, to keep the axis quiet. On the life chart a top tick of
// 100 is written as a percentage and a lower one of 50 as a bare number; the score chart has bare
// numbers throughout.
std::string TrendChart::tickLabel(TrendText::Chart chart, std::int64_t tick, bool top)
{
    if (top && chart == Chart::temperature) return TrendText::temperature(tick);
    if (top && chart == Chart::life) return DriveKit::LocalFormat::percent(tick);
    return DriveKit::LocalFormat::count(tick);
}

void TrendChart::paint(QPainter& painter, QSizeF size, TrendText::Chart chart, const TrendSeries& series,
                       std::optional<std::size_t> hovered, const Palette& palette)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const TrendGeometry plot = geometry(chart, size, series.days.size());
    // The score case below dereferences this without a check, so the layout of the score chart has
    // to have a band.
    const std::optional<TrendGeometry> band = TrendLayout::of(chart).hasBand ? std::optional(plot.band()) : std::nullopt;
    // The temperature scale is fitted to the days shown; score and life share the fixed percent
    // scale.
    const TrendScale scale = chart == Chart::temperature ? TrendScale::temperature(series.days) : percentScale();

    // Runs down to the band's lower edge where there is one, so days are hatched through both
    // plots. It comes before the grid, which therefore stays visible on top.
    drawHatching(painter, series.days, plot, band ? band->plot().maxY() : plot.plot().maxY(), palette);
    drawGrid(painter, size, chart, scale, plot, palette);
    switch (chart) {
    case Chart::temperature: drawTemperature(painter, size, series, scale, plot, palette); break;
    case Chart::score:
        drawSteps(painter, dayValues(series.days, &Day::score), plot, scale,
                  pen(palette.ink, 1.75, Qt::FlatCap, Qt::RoundJoin), palette);
        drawTierBand(painter, series.days, *band, palette);
        drawTierChanges(painter, size, series.days, series.tierChanges(), plot, *band, palette);
        break;
    case Chart::life: {
        const auto spare = dayValues(series.days, &Day::spare);
        const auto used = dayValues(series.days, &Day::lifeUsed);
        const QPen bridge = pen(withOpacity(palette.ink, 0.35), 1, Qt::FlatCap, Qt::MiterJoin, {1, 3});
        // Both bridges are drawn before either step line. Calling drawSteps twice would lay the
        // dots of the second series over the steps of the first.
        painter.strokePath(path(bridgePath(spare, plot, scale.lo, scale.hi)), bridge);
        painter.strokePath(path(bridgePath(used, plot, scale.lo, scale.hi)), bridge);
        painter.strokePath(path(stepPath(spare, plot, scale.lo, scale.hi)),
                           pen(withOpacity(palette.ink, 0.7), 1.5, Qt::FlatCap, Qt::RoundJoin, {4, 3}));
        // Last, so the solid line of life used lies over the dashed line of spare where the two
        // coincide.
        painter.strokePath(path(stepPath(used, plot, scale.lo, scale.hi)), pen(palette.ink, 1.75, Qt::FlatCap, Qt::RoundJoin));
        break;
    }
    }
    // A hovered index left over from a longer series draws nothing.
    if (hovered && *hovered < series.days.size()) drawHover(painter, chart, series, *hovered, scale, plot, band, palette);
    painter.restore();
}

QSize TrendChart::sizeHint() const { return {600, static_cast<int>(TrendLayout::of(chart_).height)}; }
QSize TrendChart::minimumSizeHint() const { return {120, static_cast<int>(TrendLayout::of(chart_).height)}; }

void TrendChart::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paint(painter, QSizeF(size()), chart_, *series_, hovered_, palette_);
}

void TrendChart::mouseMoveEvent(QMouseEvent* event) { pointerAt(event->position().x()); }

void TrendChart::leaveEvent(QEvent*) { pointerAt(std::nullopt); }

TrendDates::TrendDates(std::shared_ptr<const TrendSeries> series, const Palette& palette, QWidget* parent)
    : QWidget(parent), series_(std::move(series)), palette_(palette)
{
    setLayoutDirection(Qt::LeftToRight); // under a chart whose time runs left to right
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The same 16 pt stand in both size hints and have to change together with them.
    setFixedHeight(16);
}

void TrendDates::paint(QPainter& painter, QSizeF size, const TrendSeries& series, const Palette& palette)
{
    painter.save();
    painter.setRenderHint(QPainter::TextAntialiasing);
    const std::size_t count = series.days.size();
    // Built from the same number of days as the chart's geometry, so at equal widths a date stands
    // under its day. The zero insets affect the vertical extent, which is not used here.
    const TrendGeometry geometry{size.width(), size.height(), count, 0, 0};
    const auto indices = dateLabelIndices(count);
    const QFont font = labelFont(10.5);
    const double y = size.height() / 2;
    for (std::size_t k = 0; k < indices.size(); ++k) {
        const std::size_t index = indices[k];
        const QString label = upper(TrendText::shortDay(series.days[index]));
        // With two or more labels the first starts at the left edge of its day.
        if (indices.size() >= 2 && k == 0) {
            drawText(painter, label, font, palette.ink3, {geometry.leftEdge(index), y}, 0, 0.5, bounds(size));
        } else if (indices.size() >= 2 && k + 1 == indices.size()) {
            // The last label ends at the right edge of its day, which is the left edge of the next
            // one: day 29 ends at leftEdge(30). Labels in between, or a single one, are centred on
            // their day.
            drawText(painter, label, font, palette.ink3, {geometry.leftEdge(index + 1), y}, 1, 0.5, bounds(size));
        } else {
            drawText(painter, label, font, palette.ink3, {geometry.x(index), y}, 0.5, 0.5, bounds(size));
        }
    }
    painter.restore();
}

QSize TrendDates::sizeHint() const { return {600, 16}; }
QSize TrendDates::minimumSizeHint() const { return {120, 16}; }

void TrendDates::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paint(painter, QSizeF(size()), *series_, palette_);
}

} // namespace Pelloran
