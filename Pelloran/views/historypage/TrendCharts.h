#pragma once

#include "Pelloran/views/kit/Palette.h"
#include "Pelloran/rules/trends/TrendSeries.h"
#include "Pelloran/rules/trends/TrendText.h"

#include <QtWidgets/QWidget>

#include <array>
#include <memory>
#include <optional>
#include <string>

namespace Pelloran {

class TrendChart;
class TrendDates;

// The panel on the History page's Trends tab: "Trends" with the range of
// days, then a block per chart kind (temperature, score, life), each a
// title row (name, legend, readout line) over its chart, or a line saying
// the drive reports nothing for it, and at the foot one date axis for all.
// The three charts share one hovered day: pointing at a day in any of them
// marks it in all three and turns the three readout lines to it.
class TrendCharts : public QWidget {
public:
    TrendCharts(std::shared_ptr<const TrendSeries> series, const Palette& palette, QWidget* parent = nullptr);

    // Whether the series holds anything the chart kind draws.
    static bool hasData(const TrendSeries& series, TrendText::Chart chart);

    const TrendSeries& series() const { return *series_; }
    std::optional<std::size_t> hovered() const { return hovered_; }
    // Marks a day in every chart (none: the latest values), as pointing at it would.
    void setHovered(std::optional<std::size_t> index);
    // The chart of a kind; none when the kind has no data.
    TrendChart* chart(TrendText::Chart chart) const;
    TrendDates* dates() const { return dates_; }
    // The readout line shown over a chart; empty for a kind without data.
    std::string readout(TrendText::Chart chart) const;

private:
    class TitleRow;

    std::shared_ptr<const TrendSeries> series_;
    Palette palette_;
    std::optional<std::size_t> hovered_;
    std::array<TrendChart*, 3> charts_{};
    std::array<TitleRow*, 3> titles_{};
    TrendDates* dates_ = nullptr;
};

} // namespace Pelloran
