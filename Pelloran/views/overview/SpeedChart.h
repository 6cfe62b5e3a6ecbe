#pragma once

#include "Pelloran/views/kit/Palette.h"
#include "Pelloran/views/overview/OverviewModel.h"

#include <QtWidgets/QWidget>

namespace Pelloran {

// The activity card's line chart of the last samples: the write speed dashed
// in the context colour, the read speed solid in ink on top of it, over a
// hairline baseline. No grid, no labels. Fewer than two samples draw nothing.
class SpeedChart : public QWidget {
public:
    SpeedChart(std::vector<LiveSpeed> samples, const Palette& palette, QWidget* parent = nullptr);
    const std::vector<LiveSpeed>& samples() const { return samples_; }
    void setSamples(std::vector<LiveSpeed> samples);
    QSize sizeHint() const override { return {300, 84}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<LiveSpeed> samples_;
    Palette palette_;
};

// Paints the chart into the rectangle (render runs call this too).
void paintSpeedChart(QPainter& painter, const QRectF& rect, const std::vector<LiveSpeed>& samples,
                     const Palette& palette);

} // namespace Pelloran
