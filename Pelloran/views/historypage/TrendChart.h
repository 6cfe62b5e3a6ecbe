#pragma once

#include "Pelloran/views/kit/Palette.h"
#include "Pelloran/rules/trends/TrendGeometry.h"
#include "Pelloran/rules/trends/TrendSeries.h"
#include "Pelloran/rules/trends/TrendText.h"

#include <QtWidgets/QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Pelloran {

// One daily chart of the History page: temperature (the band between each
// day's high and low, both lines and the hottest of the last 30 days
// marked), health score (a step line, with the status band and the days the
// status changed under and over it) or life used and spare (two step lines,
// spare dashed). One slot per day of the series, days without readings
// hatched, the grid's unit on its top line only. The hovered day is the
// panel's: the chart shows the index it is given and reports the day under
// the pointer, or none when the pointer leaves.
class TrendChart : public QWidget {
public:
    TrendChart(TrendText::Chart chart, std::shared_ptr<const TrendSeries> series, const Palette& palette,
               QWidget* parent = nullptr);

    TrendText::Chart chart() const { return chart_; }
    std::optional<std::size_t> hovered() const { return hovered_; }
    // The panel's hovered day changed.
    void setHovered(std::optional<std::size_t> index);
    // Called with the day under the pointer (none when it leaves), only when it differs from the shown one.
    void onHover(std::function<void(std::optional<std::size_t>)> write) { write_ = std::move(write); }
    // The pointer at a horizontal position in the chart (as a move over it), or gone (none).
    void pointerAt(std::optional<double> x);

    // The plot geometry of a drawing at the size.
    static TrendGeometry geometry(TrendText::Chart chart, QSizeF size, std::size_t days);
    // Draws the whole chart into a canvas of the size.
    static void paint(QPainter& painter, QSizeF size, TrendText::Chart chart, const TrendSeries& series,
                      std::optional<std::size_t> hovered, const Palette& palette);
    // The score chart's status band: five levels with their signal marks and
    // the day's status as a step line, in the band's geometry.
    static void drawTierBand(QPainter& painter, const std::vector<TrendSeries::Day>& days, const TrendGeometry& band,
                             const Palette& palette);
    // The days the status changed: a dashed line down to the band's foot, a
    // triangle for a change for the worse, and the new status's name at the
    // top where there is room for it.
    static void drawTierChanges(QPainter& painter, QSizeF size, const std::vector<TrendSeries::Day>& days,
                                const std::vector<TrendSeries::TierChange>& changes, const TrendGeometry& plot,
                                const TrendGeometry& band, const Palette& palette);
    // The grid label of a tick; only the top one carries the unit.
    static std::string tickLabel(TrendText::Chart chart, std::int64_t tick, bool top);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    TrendText::Chart chart_;
    std::shared_ptr<const TrendSeries> series_;
    Palette palette_;
    std::optional<std::size_t> hovered_;
    std::function<void(std::optional<std::size_t>)> write_;
};

// The date axis under the trend charts, 16 pt high, its slots lined up with
// theirs: the first and last day, and for eight days or more a third and two
// thirds of the way.
class TrendDates : public QWidget {
public:
    TrendDates(std::shared_ptr<const TrendSeries> series, const Palette& palette, QWidget* parent = nullptr);

    static void paint(QPainter& painter, QSizeF size, const TrendSeries& series, const Palette& palette);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::shared_ptr<const TrendSeries> series_;
    Palette palette_;
};

} // namespace Pelloran
