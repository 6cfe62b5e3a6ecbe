/*
 * Draws the status part of the score chart: a five-level band with the daily status as a step
 * line, and the marks for the days it changed. Both functions are static and paint from their
 * arguments alone. They meet in the band's geometry, where one draws the levels and the other ends
 * its change lines.
 */
#include "Pelloran/views/historypage/ChartPainting.h"
#include "Pelloran/views/historypage/TrendChart.h"
#include "Pelloran/rules/model/TierName.h"

#include <QtGui/QPainter>

namespace Pelloran {

namespace {

using namespace ChartPainting;

// The band's scale: level 1 (failed) at the bottom to 5 (healthy) on top.
constexpr double bandLo = 1;
constexpr double bandHi = 5;

} // namespace

void TrendChart::drawTierBand(QPainter& painter, const std::vector<TrendSeries::Day>& days, const TrendGeometry& band,
                              const Palette& palette)
{
    const PlotRect plot = band.plot();
    for (int level = 1; level <= 5; ++level) {
        const double y = band.y(level, bandLo, bandHi);
        // The level's signal mark: `level` of five rising bars lit.
        for (int bar = 0; bar < 5; ++bar) {
            // Bars are 2 to 6 pt tall with their feet at y + 3, so the tallest spans y − 3 to y +
            // 3 and the mark centres on its level. The five take up 22 to 8 pt left of the plot;
            // level 3 lights bars 0, 1 and 2.
            const double height = bar + 2;
            painter.fillRect(QRectF(plot.minX() - 22 + 3 * bar, y + 3 - height, 2, height),
                             bar < level ? palette.ink3 : palette.inkFaint);
        }
        QPainterPath line;
        line.addRect(QRectF(plot.minX(), y, plot.width, 0.5));
        painter.strokePath(line, pen(palette.hairline, 1, Qt::SquareCap, Qt::MiterJoin));
    }
    const auto levels = dayLevels(days);
    // The dotted bridge goes first, so the solid steps lie over it where they touch.
    painter.strokePath(path(bridgePath(levels, band, bandLo, bandHi)),
                       pen(withOpacity(palette.ink, 0.35), 1, Qt::FlatCap, Qt::MiterJoin, {1, 3}));
    painter.strokePath(path(stepPath(levels, band, bandLo, bandHi)), pen(palette.ink, 1.5, Qt::FlatCap, Qt::RoundJoin));
}

void TrendChart::drawTierChanges(QPainter& painter, QSizeF size, const std::vector<TrendSeries::Day>& days,
                                 const std::vector<TrendSeries::TierChange>& changes, const TrendGeometry& plot,
                                 const TrendGeometry& band, const Palette& palette)
{
    if (changes.empty()) return;
    const QFont font = labelFont(10, FontWeight::medium);
    // Entry k of names, labels and placed belongs to changes[k], so this loop must add one of each
    // for every change.
    std::vector<QString> names;
    std::vector<ChangeLabel> labels;
    for (const auto& change : changes) {
        names.push_back(upper(tierName(change.to)));
        const QSizeF measured = textSize(names.back(), font).boundedTo(QSizeF(400, 40));
        labels.push_back({plot.leftEdge(std::min(change.index, days.size())), measured.width(), measured.height()});
    }
    const auto placed = placeChangeLabels(labels, PlotRect{0, 0, size.width(), size.height()}, 0, 4);
    const PlotRect area = plot.plot();
    const double bottom = band.plot().maxY();
    for (std::size_t k = 0; k < changes.size(); ++k) {
        const bool worse = isWorse(changes[k]);
        const double x = labels[k].x;
        QPainterPath line;
        // With the plot's top at 20, the line starts at 18 and the triangle spans 11 to 17,
        // leaving 1 pt between them.
        line.moveTo(x, area.minY() - 2);
        line.lineTo(x, bottom);
        painter.strokePath(line, pen(worse ? withOpacity(palette.orange, 0.8) : palette.ink3, 1, Qt::FlatCap,
                                     Qt::MiterJoin, {2, 3}));
        if (worse) {
            QPainterPath triangle;
            triangle.moveTo(x, area.minY() - 9);
            triangle.lineTo(x + 3.5, area.minY() - 3);
            triangle.lineTo(x - 3.5, area.minY() - 3);
            triangle.closeSubpath();
            painter.fillPath(triangle, palette.orange);
        }
        // Without a place only the name is left out; the line and triangle are already drawn.
        if (placed[k]) {
            painter.save();
            painter.setFont(font);
            painter.setPen(worse ? palette.orange : palette.ink3);
            painter.drawText(ChartPainting::rect(*placed[k]), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, names[k]);
            painter.restore();
        }
    }
}

} // namespace Pelloran
