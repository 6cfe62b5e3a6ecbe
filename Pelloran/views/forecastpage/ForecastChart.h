#pragma once

#include "DriveKit/writes/Calendar.h"
#include "Pelloran/views/kit/Palette.h"
#include "Pelloran/rules/model/ForecastHistory.h"
#include "Support/Clock.h"

#include <QtWidgets/QWidget>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace Pelloran {

// The Forecast page's chart of life used against the calendar: a 14-year
// window from two years before this one, the recorded history as a
// staircase, today's line and dot, and the forecast as a fan from today's
// dot to the 100 % line between its low and high end, with its middle
// dashed. No interaction; today is read afresh at every drawing.
class ForecastChart : public QWidget {
public:
    struct Content {
        std::int64_t used = 0; // percent of rated endurance used now
        double low = 0;        // years from now to 100 %, low end; 0 without a forecast
        double high = 0;       // high end; 0 without a forecast
        std::optional<std::vector<ForecastHistory::Point>> history; // oldest first, today's point last
    };

    ForecastChart(Content content, const Palette& palette, std::shared_ptr<const DriveKit::Calendar> calendar,
                  const Support::Clock& clock, QWidget* parent = nullptr);

    const Content& content() const { return content_; }
    // The forecast's ends as the what-if slider changes them.
    void setForecast(double low, double high);

    // Draws the chart into a canvas of the size, with today at the fractional year `now`.
    static void paint(QPainter& painter, QSizeF size, const Content& content, double now, const Palette& palette);
    // How far the label of the 100 % line reaches above the canvas in the
    // running language (0 where it fits under the canvas's top): the chart
    // is that much taller, its canvas drawn that far down.
    static double headroom();

    static constexpr double canvasHeight = 250;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Content content_;
    Palette palette_;
    std::shared_ptr<const DriveKit::Calendar> calendar_;
    const Support::Clock& clock_;
    double headroom_ = 0;
};

} // namespace Pelloran
