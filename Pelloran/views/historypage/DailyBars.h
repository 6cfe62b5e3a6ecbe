#pragma once

#include "Pelloran/views/kit/Palette.h"
#include "Pelloran/rules/model/DailySeries.h"

#include <QtWidgets/QWidget>

#include <optional>
#include <string>
#include <vector>

namespace Pelloran {

// A compact bar chart of one byte amount per day: over the bars the highest
// day's amount (or the amount and date of the bar under the pointer), the
// bars on a baseline 120 pt high, the highest filling it and an empty day
// still a 1-pt bar, and under them the first and the last date.
class DailyBars : public QWidget {
public:
    DailyBars(std::vector<DailySeries::Day> days, const Palette& palette, QWidget* parent = nullptr);

    // The largest amount among the days (0 without days), as the readout says it.
    static std::uint64_t peak(const std::vector<DailySeries::Day>& days);
    // An amount as the chart writes it: decimal units, 0 as "0 bytes".
    static std::string amount(std::uint64_t bytes);

    // The bars' geometry in a bar area of the width (120 pt high).
    static double barWidth(double areaWidth, std::size_t count);
    // A bar's height: the peak fills the area, and every bar is at least 1 pt.
    static double barHeight(std::uint64_t bytes, std::uint64_t peak);
    static double cornerRadius(double barWidth) { return std::min(barWidth * 0.5, 4.0); }
    // The bar under a horizontal position in the bar area, a gap selecting
    // the bar to its left and a position past the last bar the last day.
    static std::optional<std::size_t> barAt(double x, double areaWidth, std::size_t count);

    std::optional<std::size_t> hovered() const { return hovered_; }
    // The pointer at a position in the widget, or gone (none).
    void pointerAt(std::optional<QPointF> position);
    // The readout row's two texts as shown now.
    std::string readoutLabel() const;
    std::string readoutAmount() const;
    // The area of the bars in the widget.
    QRectF barArea() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    std::vector<DailySeries::Day> days_;
    Palette palette_;
    std::optional<std::size_t> hovered_;
};

} // namespace Pelloran
