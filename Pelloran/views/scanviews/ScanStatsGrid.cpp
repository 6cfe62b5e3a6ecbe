/*
 * Draws the figures that accompany a surface scan: a three-column grid of labelled values, a
 * legend for the globe's colours, and two small cards charting processor and memory use. The grid
 * and the cards hold copies of what they are given and derive their wording and layout when they
 * paint, so their setters only store and ask for a repaint. Grid and cards share one small cache
 * of stroked outlines, while the cards hand their samples to the sparkline, which turns them into
 * points and then into a filled curve. Text goes through the mirroring helpers or is placed by
 * hand, so that right-to-left layouts flip positions without flipping words or time.
 */
#include "Pelloran/views/scanviews/ScanStatsGrid.h"

#include "DriveKit/text/HealthText.h"
#include "DriveKit/text/LocalFormat.h"
#include "Pelloran/rules/catalog/PelloranText.h"
#include "Pelloran/views/globe/GlobeColors.h"
#include "Pelloran/views/kit/PaintedText.h"
#include "Pelloran/views/kit/Mirror.h"
#include "Pelloran/views/kit/MirrorText.h"
#include "Pelloran/views/kit/Fonts.h"
#include "Pelloran/views/kit/PaintCache.h"
#include "Pelloran/views/kit/Palette.h"
#include "Pelloran/rules/scan/ScanWording.h"
#include "Pelloran/views/scanviews/ScanGlobeView.h"
#include "Support/Locale.h"
#include "Support/NumberText.h"
#include "Support/Numbers.h"

#include <QtGui/QLinearGradient>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

#include <algorithm>
#include <array>
#include <cmath>

namespace Pelloran {

namespace {

using PaintedText::qs;

const char* const dash = "\u2014";

// Whole megabytes per second over the scan so far, with a megabyte as 1,000,000 bytes:
// 6,000,000,000 bytes in 12 seconds gives 500. A rate that does not fit 64 bits becomes 0.
std::int64_t averageMBps(const DriveKit::SurfaceScan::Result& result)
{
    // Written as a negation so that NaN is turned away along with zero and negative times, before
    // the division.
    if (!(result.seconds > 0)) return 0;
    const double mbps = static_cast<double>(result.bytesRead) / result.seconds / 1e6;
    return Support::Numbers::checkedInt64(Support::Numbers::roundHalfAwayFromZero(mbps)).value_or(0);
}

void strokeCardOutline(QPainter& painter, const QRectF& rect, const Palette& palette)
{
    // A stroke is centred on its path, so the half-point inset keeps the one-point line wholly
    // inside the rectangle: at a width of 200 the path runs from 0.5 to 199.5 and the ink from 0
    // to 200.
    QPainterPath outline;
    outline.addRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    painter.setPen(QPen(palette.hairline, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(outline);
}

// The outlines stand while the figures in them change (as often as the scan
// reports): each is stroked once per size and look, and laid over each time,
// where stroking it again would hand its rows to the drawing engine's helper
// threads. Main thread only.
void paintCardOutline(QPainter& painter, const QRectF& rect, const Palette& palette)
{
    struct Outline {
        QSizeF size;
        QColor colour;
        PaintCache picture;
    };
    // The grid's and the usage cards' outlines, each kept for its size.
    static std::array<Outline, 4> kept;
    // The slot to give up next, taken in turn. With four slots, a fifth combination of size and
    // colour replaces the first, whether or not that one is still in use.
    static std::size_t next = 0;
    auto found = std::find_if(kept.begin(), kept.end(), [&](const Outline& outline) {
        return outline.size == rect.size() && outline.colour == palette.hairline;
    });
    // The slot takes its new key before the drawing below. Its picture must be dropped too, or an
    // outline stroked for the former size or colour could be shown under the new key.
    if (found == kept.end()) {
        found = kept.begin() + static_cast<std::ptrdiff_t>(next);
        next = (next + 1) % kept.size();
        found->size = rect.size();
        found->colour = palette.hairline;
        found->picture.invalidate();
    }
    // The picture is drawn from the origin and moved into place here, so position is no part of
    // the key: the two usage cards, equal in width and height, share one outline.
    painter.save();
    painter.translate(rect.topLeft());
    found->picture.paint(painter, rect.size(), [&](QPainter& into) {
        into.setRenderHint(QPainter::Antialiasing);
        strokeCardOutline(into, QRectF(QPointF(0, 0), rect.size()), palette);
    });
    painter.restore();
}

} // namespace

// Gives five cells in a fixed order, running or not; the third is the time left during a scan and
// the time taken otherwise. The painter places them by index, three to a row, so the order here is
// the layout.
std::vector<ScanStatsGrid::Cell> ScanStatsGrid::cells(const DriveKit::SurfaceScan::Result& result, bool running,
                                                      bool waiting)
{
    using DriveKit::HealthText::bytes;
    std::vector<Cell> cells;
    const std::int64_t average = averageMBps(result);
    cells.push_back(Cell{text("scan.read"), bytes(result.bytesRead), formatted("of %@", {bytes(result.plannedBytes())}), false});
    if (running) {
        std::int64_t current = 0;
        // The current speed is that of the region holding the latest finished read, whose index is
        // one below the count: after 37 reads that is read 36. Before the first read the index is
        // held at 0, and without a map the speed stays 0.
        if (result.map) current = result.map->speed(result.map->regionOfRead(std::max<std::int64_t>(result.readsDone - 1, 0)));
        cells.push_back(Cell{text("scan.speed"), waiting ? std::string(dash) : ScanWording::speedText(current),
                             ScanWording::averageText(average), false});
        std::string left = dash;
        const std::int64_t done = result.readsDone;
        const std::int64_t planned = result.readsPlanned;
        const bool complete = planned >= 1 && done >= planned;
        // An estimate needs at least one finished read and some elapsed time, as it scales the
        // mean time per read. A waiting, complete or stopped scan keeps the dash.
        if (!waiting && done >= 1 && result.seconds > 0 && !complete && !result.stopped) {
            // Mean seconds per read times the reads still to do, in minutes: 300 of 1,200 reads in
            // 120 seconds is 0.4 seconds each, so 900 more take 360 seconds, or 6 minutes.
            const double minutes = result.seconds / static_cast<double>(done) * static_cast<double>(planned - done) / 60;
            left = ScanWording::estimateText(minutes);
        }
        cells.push_back(Cell{text("scan.timeLeft"), left, formatted("%@ so far", {ScanWording::clockText(result.seconds)}), false});
    } else {
        cells.push_back(Cell{text("scan.speed"), ScanWording::speedText(average), text("on average"), false});
        cells.push_back(Cell{text("scan.took"), ScanWording::clockText(result.seconds), ScanWording::modeTitle(result.mode), false});
    }
    // The last field marks the cell as an alert, which turns its value orange; one slow read is
    // enough.
    cells.push_back(Cell{text("scan.slow"), DriveKit::LocalFormat::count(result.slowReads), text("reads over half a second"),
                         result.slowReads > 0});
    const auto unreadable = result.unreadableCount();
    cells.push_back(Cell{text("scan.unreadable"), DriveKit::LocalFormat::count(unreadable), text("reads that failed"), unreadable > 0});
    return cells;
}

// The sum follows the steps taken when a cell is painted: padding, label, gap, value, gap, note,
// padding. Change both together, or rows will overlap or drift apart. Two note lines are reserved
// even where a note needs one, so every row has the same height.
double ScanStatsGrid::cellHeight()
{
    const double label = QFontMetricsF(PaintedText::captionFont()).height();
    const double value = QFontMetricsF(Fonts::system(20, FontWeight::light)).height();
    const double note = QFontMetricsF(Fonts::system(11, FontWeight::regular)).lineSpacing();
    return 10 + label + 4 + value + 4 + 2 * note + 10;
}

ScanStatsGrid::ScanStatsGrid(DriveKit::SurfaceScan::Result result, bool running, ColorScheme scheme, QWidget* parent)
    : QWidget(parent), result_(std::move(result)), running_(running), scheme_(scheme)
{
    setObjectName("scanStatsGrid");
    setMinimumHeight(sizeHint().height());
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void ScanStatsGrid::setResult(DriveKit::SurfaceScan::Result result, bool running, bool waiting)
{
    result_ = std::move(result);
    running_ = running;
    waiting_ = waiting;
    update();
}

// Lays the cells out from the rectangle's top left, and restores the painter at the end so that
// fonts, pens and hints do not leak to the caller.
void ScanStatsGrid::paint(QPainter& painter, const QRectF& rect, const std::vector<Cell>& cells, ColorScheme scheme)
{
    const Palette palette(scheme);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    paintCardOutline(painter, rect, palette);
    const double columnWidth = rect.width() / 3;
    const QFont labelFont = PaintedText::captionFont();
    QFont valueFont = Fonts::system(20, FontWeight::light);
    const PaintedText::Style noteStyle{Fonts::system(11, FontWeight::regular), palette.ink3, 0, 2};
    for (std::size_t i = 0; i < cells.size(); ++i) {
        const auto& cell = cells[i];
        // Index 4 falls in column 1 of row 1. In a grid 600 wide the columns are 200, so that
        // cell's text starts 212 from the left edge and has 176 to fill.
        const double left = rect.left() + columnWidth * static_cast<double>(i % 3) + 12;
        double top = rect.top() + cellHeight() * static_cast<double>(i / 3) + 10;
        const double width = columnWidth - 24;
        // A label wider than its cell is set smaller, never cut short; it keeps its line's height.
        const QString label = PaintedText::caption(cell.label);
        painter.setFont(Fonts::fittedTo(labelFont, label, width));
        painter.setPen(palette.ink3);
        // Measured from the unfitted font, so a label that had to shrink does not pull the value
        // beneath it out of line with its neighbours.
        const QFontMetricsF labelMetrics(labelFont);
        Mirror::drawText(painter, QPointF(left, top + labelMetrics.ascent()), label);
        top += labelMetrics.height() + 4;
        // The value shrinks to at most 70 % of its size before it is cut.
        const QString value = qs(cell.value);
        QFont font = valueFont;
        double size = 20;
        // Steps down one point at a time and stops at 14 even if the value is still too wide; the
        // clip below then cuts what remains.
        while (size > 14 && Fonts::tabularWidth(font, value) > width) {
            size -= 1;
            font = Fonts::system(size, FontWeight::light);
        }
        painter.setFont(font);
        painter.setPen(cell.alert ? palette.orange : palette.ink);
        const QFontMetricsF valueMetrics(font);
        // The inner save confines the clip to the value; without the matching restore the note and
        // the following cells would be clipped away.
        painter.save();
        painter.setClipRect(QRectF(left, top, width, QFontMetricsF(valueFont).height()));
        Fonts::drawTabular(painter, QPointF(left, top + valueMetrics.ascent()), value);
        painter.restore();
        // Moves on by the height of the full 20-point font, whatever size was used, so the notes
        // in a row start level.
        top += QFontMetricsF(valueFont).height() + 4;
        PaintedText::paint(painter, qs(cell.note), noteStyle, QPointF(left, top), width);
    }
    painter.restore();
}

void ScanStatsGrid::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The cells run from the leading edge; their words and figures read the right way.
    Mirror::mirrorShapes(painter, *this);
    paint(painter, QRectF(0, 0, width(), height()), cells(result_, running_, waiting_), scheme_);
}

// The order is tied to the swatches chosen in the legend's painting. The last line takes its words
// from the globe's own finding text, so legend and bubble agree.
std::vector<std::string> ScanLegend::lines()
{
    return {text("Read fine. Brighter is faster."), text("A slow read, thrown into orbit"),
            text("Couldn't be read, thrown into orbit"), ScanGlobeView::findingText(DriveKit::ScanMap::State::notRead, 0)};
}

ScanLegend::ScanLegend(ColorScheme scheme, QWidget* parent) : QWidget(parent), scheme_(scheme)
{
    setObjectName("scanLegend");
    setMinimumHeight(sizeHint().height());
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void ScanLegend::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Palette palette(scheme_);
    const GlobeColors colors = GlobeColors::forScheme(scheme_);
    const auto texts = lines();
    // Matched to the lines by index, so a line added there needs a colour here, or the loop reads
    // past the end of this array.
    const std::uint32_t swatches[] = {colors.hi, colors.ember, colors.red, colors.violet};
    const QFont font = Fonts::system(12, FontWeight::regular);
    painter.setFont(font);
    const QFontMetricsF metrics(font);
    // Each swatch leads its line; the words read the right way.
    Mirror::mirrorShapes(painter, *this);
    for (std::size_t row = 0; row < texts.size(); ++row) {
        // Rows are 16 high with a gap of 7, so their middles fall at 8, 31, 54 and 77.
        const double middle = static_cast<double>(row) * (16 + 7) + 8;
        const QPointF centre(8, middle);
        painter.setPen(Qt::NoPen);
        // The first three rows show a solid core in a faint halo; the last, for regions not read
        // yet, is a single small half-opaque dot.
        if (row < 3) {
            painter.setBrush(globeColor(swatches[row], 0.25));
            painter.drawEllipse(centre, 7, 7);
            painter.setBrush(globeColor(swatches[row], 1));
            painter.drawEllipse(centre, 3, 3);
        } else {
            painter.setBrush(globeColor(swatches[row], 0.5));
            painter.drawEllipse(centre, 1.5, 1.5);
        }
        painter.setPen(palette.ink2);
        // Half the text height up from the middle gives the top of the line, and the ascent brings
        // that down to the baseline. The width is held at zero or more for a widget narrower than
        // the 26 points before the text.
        Mirror::drawText(painter, QPointF(26, middle - metrics.height() / 2 + metrics.ascent()),
                         Mirror::elided(metrics, qs(texts[row]), std::max(0.0, width() - 26.0)));
    }
}

// The newest sample is at the back of the series; before the first one there is only a dash.
std::string ScanUsageView::cpuText(const ScanUsage& usage)
{
    if (usage.cpu.empty()) return dash;
    return Support::NumberText::fractionPercent(usage.cpu.back(), 1, Support::Locale::current());
}

std::string ScanUsageView::memoryText(const ScanUsage& usage)
{
    if (usage.memory.empty()) return dash;
    return DriveKit::HealthText::bytes(usage.memory.back());
}

// The chart's ceiling never drops below 20, so slight activity stays low in the chart: a peak of 3
// is drawn against 20, a peak of 85 against 85.
double ScanUsageView::cpuTop(const ScanUsage& usage)
{
    const double largest = usage.cpu.empty() ? 0 : *std::max_element(usage.cpu.begin(), usage.cpu.end());
    return std::max(largest, 20.0);
}

// Leaves headroom above the peak, with a floor of 256,000,000 bytes: a peak of 100,000,000 is
// drawn against the floor, one of 400,000,000 against 520,000,000.
double ScanUsageView::memoryTop(const ScanUsage& usage)
{
    const double largest =
        usage.memory.empty() ? 0 : static_cast<double>(*std::max_element(usage.memory.begin(), usage.memory.end()));
    return std::max(1.3 * largest, 256'000'000.0);
}

ScanUsageView::ScanUsageView(ScanUsage usage, ColorScheme scheme, QWidget* parent)
    : QWidget(parent), usage_(std::move(usage)), scheme_(scheme)
{
    setObjectName("scanUsage");
    setMinimumHeight(sizeHint().height());
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void ScanUsageView::setUsage(ScanUsage usage)
{
    // An unchanged series returns early and costs no repaint.
    if (usage == usage_) return;
    usage_ = std::move(usage);
    update();
}

void ScanUsageView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Palette palette(scheme_);
    // Two equal cards with a gap of 10: a width of 410 gives cards of 200, starting at 0 and 210.
    const double cardWidth = (width() - 10) / 2.0;
    // The sparkline takes doubles, so the memory samples are converted first. The cards below keep
    // only pointers to their series, so this vector has to outlive them.
    std::vector<double> memory;
    for (const auto sample : usage_.memory) memory.push_back(static_cast<double>(sample));
    struct Card {
        std::string label;
        std::string value;
        const std::vector<double>* values;
        double top;
    };
    const Card cards[] = {{text("scan.cpu"), cpuText(usage_), &usage_.cpu, cpuTop(usage_)},
                          {text("scan.memory"), memoryText(usage_), &memory, memoryTop(usage_)}};
    const QFont labelFont = PaintedText::captionFont();
    const QFont valueFont = Fonts::system(13, FontWeight::medium);
    // Mirroring is worked out by hand here instead of on the painter, since flipping the painter
    // would also turn the sparkline's time round.
    const bool rightToLeft = Mirror::isRightToLeft(*this);
    for (int i = 0; i < 2; ++i) {
        // The cards and, in each, the label run from the leading edge; the
        // figure trails; the sparkline's time runs left to right.
        const QRectF rect = Mirror::rect(*this, QRectF(i * (cardWidth + 10), 0, cardWidth, height()));
        paintCardOutline(painter, rect, palette);
        const QRectF inner = rect.adjusted(12, 10, -12, -10);
        // Label and figure share this baseline, taken from the figure's font, so their different
        // sizes still stand on one line.
        const double baseline = inner.top() + QFontMetricsF(valueFont).ascent();
        painter.setFont(labelFont);
        painter.setPen(palette.ink3);
        const QFontMetricsF labelMetrics(labelFont);
        const QString label = Mirror::elided(labelMetrics, PaintedText::caption(cards[i].label), inner.width() / 2);
        const double labelWidth = labelMetrics.horizontalAdvance(label);
        painter.drawText(QPointF(rightToLeft ? inner.right() - labelWidth : inner.left(), baseline), Mirror::drawn(painter, label));
        painter.setFont(valueFont);
        painter.setPen(palette.ink);
        const QString value = qs(cards[i].value);
        const double valueWidth = Fonts::tabularWidth(valueFont, value);
        Fonts::drawTabular(painter, QPointF(rightToLeft ? inner.left() : inner.right() - valueWidth, baseline), value);
        const double chartTop = inner.top() + QFontMetricsF(valueFont).height() + 6;
        Sparkline::paint(painter, QRectF(inner.left(), chartTop, inner.width(), 26), *cards[i].values, cards[i].top, 60,
                         palette.violet);
    }
}

// Places samples from the right, so the newest touches the right edge and a short series leaves
// its gap on the left. With a width of 118 and a capacity of 60 the step is 2, and three samples
// fall at 114, 116 and 118. A series longer than the capacity would begin left of the rectangle.
std::vector<QPointF> Sparkline::points(const std::vector<double>& values, double top, int capacity, QSizeF size)
{
    const auto n = static_cast<int>(values.size());
    // A line needs two points, and the scaling divides by the ceiling, so a zero, negative or NaN
    // ceiling gives no points.
    if (n < 2 || !(top > 0)) return {};
    const double step = size.width() / std::max(capacity - 1, 1);
    const double x0 = step * (capacity - n);
    std::vector<QPointF> result;
    for (int i = 0; i < n; ++i) {
        // Values above the ceiling are flattened to it. At a height of 26, zero lies at 25 and the
        // ceiling at 1, which leaves a point at either edge for the line's thickness.
        const double v = std::min(values[static_cast<std::size_t>(i)], top);
        result.emplace_back(x0 + step * i, (size.height() - 1) - (size.height() - 2) * v / top);
    }
    return result;
}

void Sparkline::paint(QPainter& painter, const QRectF& rect, const std::vector<double>& values, double top, int capacity,
                      const QColor& color)
{
    const auto local = points(values, top, capacity, rect.size());
    if (local.empty()) return;
    QPainterPath line;
    line.moveTo(rect.topLeft() + local.front());
    for (std::size_t i = 1; i < local.size(); ++i) line.lineTo(rect.topLeft() + local[i]);
    // The copy is closed down to the bottom edge for the fill, while the original stays open, so
    // the stroke follows only the curve and not the sides or the base.
    QPainterPath area = line;
    area.lineTo(rect.left() + local.back().x(), rect.bottom());
    area.lineTo(rect.left() + local.front().x(), rect.bottom());
    area.closeSubpath();
    QLinearGradient fill(rect.topLeft(), rect.bottomLeft());
    fill.setColorAt(0, withOpacity(color, 0.28));
    fill.setColorAt(1, withOpacity(color, 0));
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The fill goes down first, so the line is drawn over its edge at full strength.
    painter.fillPath(area, fill);
    painter.setPen(QPen(withOpacity(color, 0.9), 1.3));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(line);
    painter.restore();
}

} // namespace Pelloran
