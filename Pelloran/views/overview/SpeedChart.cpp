/*
 * Turns a list of speed samples into two lines over a baseline. The widget only keeps the samples
 * and the palette; each paint passes them to a free function that works on any painter and
 * rectangle, and the geometry is computed anew from the rectangle's size, so nothing has to be
 * kept up to date on a resize.
 */
#include "Pelloran/views/overview/SpeedChart.h"

#include "Pelloran/rules/catalog/PelloranText.h"

#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

namespace Pelloran {

namespace {

// Joins the points with straight segments, moved by `origin`; no points give an empty path.
QPainterPath chartLine(const std::vector<ChartPoint>& points, const QPointF& origin)
{
    QPainterPath path;
    for (std::size_t index = 0; index < points.size(); ++index) {
        const QPointF at = origin + QPointF(points[index].x, points[index].y);
        if (index == 0) path.moveTo(at);
        else path.lineTo(at);
    }
    return path;
}

} // namespace

SpeedChart::SpeedChart(std::vector<LiveSpeed> samples, const Palette& palette, QWidget* parent)
    : QWidget(parent), samples_(std::move(samples)), palette_(palette)
{
    // Time runs left to right in every language, a right-to-left one too.
    setLayoutDirection(Qt::LeftToRight);
    setAccessibleName(QString::fromStdString(text("Read and write speed, last 60 seconds")));
    setFixedHeight(84);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void SpeedChart::setSamples(std::vector<LiveSpeed> samples)
{
    samples_ = std::move(samples);
    update();
}

void SpeedChart::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paintSpeedChart(painter, QRectF(rect()), samples_, palette_);
}

void paintSpeedChart(QPainter& painter, const QRectF& rect, const std::vector<LiveSpeed>& samples,
                     const Palette& palette)
{
    const auto chart = speedChartGeometry(samples, rect.width(), rect.height());
    // Leaving before save() keeps the painter's state balanced, as the restore() below is then
    // skipped too.
    if (!chart.drawn) return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(palette.hairline, 1));
    painter.drawRect(QRectF(rect.left(), rect.bottom() - 1, rect.width(), 0.5));

    QPen write(palette.context, 1.5, Qt::CustomDashLine, Qt::FlatCap, Qt::MiterJoin);
    write.setMiterLimit(10);
    // Qt counts dashes in line widths: 3 points on, 3 off.
    write.setDashPattern({3 / 1.5, 3 / 1.5});
    painter.setPen(write);
    painter.drawPath(chartLine(chart.write, rect.topLeft()));

    // Drawn after the write line, so the read line covers it where the two cross.
    painter.setPen(QPen(palette.ink, 1.75, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(chartLine(chart.read, rect.topLeft()));
    painter.restore();
}

} // namespace Pelloran
