#include "Pelloran/views/forecastpage/ForecastChart.h"

#include "DriveKit/text/LocalFormat.h"
#include "Pelloran/rules/catalog/PelloranText.h"
#include "Pelloran/views/historypage/ChartPainting.h"
#include "Pelloran/rules/trends/TrendGeometry.h"
#include "Pelloran/views/kit/GlyphInk.h"
#include "Support/NumberText.h"

#include <QtGui/QPainter>
#include <QtGui/QTextLayout>

#include <algorithm>
#include <cmath>
#include <memory>

namespace Pelloran {

namespace {

using namespace ChartPainting;

// Years of a forecast as the geometry takes them: not a number or below 0
// is 0, and beyond this the fan already leaves the 14-year window nearly flat.
constexpr double longestYears = 100'000;

double drawnYears(double years) { return std::isfinite(years) ? std::clamp(years, 0.0, longestYears) : (years > 0 ? longestYears : 0); }

// The label of the 100 % line, laid out in one line, and the top of its
// line box: its ink (the capitals' feet, and the letters and marks of a
// script that reach below their line) ends this far above the line's top edge.
constexpr double ratedGap = 2;

struct RatedLabel {
    std::shared_ptr<QTextLayout> layout;
    double top = 0;
    double inkTop = 0; // where its ink starts, above the chart's top when negative
};

RatedLabel ratedLabel(const QFont& font)
{
    RatedLabel label;
    label.layout = std::make_shared<QTextLayout>(QString::fromStdString(text("RATED ENDURANCE")), font);
    label.layout->beginLayout();
    QTextLine line = label.layout->createLine();
    line.setLineWidth(1e6);
    label.layout->endLayout();
    const QRectF ink = GlyphInk::ofLine(line);
    const double lineTop = ForecastGeometry::plotTop - 0.5;
    label.top = ink.isEmpty() ? lineTop - ratedGap - line.height() : lineTop - ratedGap - ink.bottom();
    label.inkTop = label.top + (ink.isEmpty() ? 0 : ink.top());
    return label;
}

} // namespace

double ForecastChart::headroom() { return std::ceil(std::max(0.0, -ratedLabel(labelFont(10.5)).inkTop)); }

ForecastChart::ForecastChart(Content content, const Palette& palette, std::shared_ptr<const DriveKit::Calendar> calendar,
                             const Support::Clock& clock, QWidget* parent)
    : QWidget(parent), content_(std::move(content)), palette_(palette), calendar_(std::move(calendar)), clock_(clock)
{
    // Time runs left to right in every language, a right-to-left one too.
    setLayoutDirection(Qt::LeftToRight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    headroom_ = headroom();
    setFixedHeight(static_cast<int>(canvasHeight + headroom_));
}

void ForecastChart::setForecast(double low, double high)
{
    if (low == content_.low && high == content_.high) return;
    content_.low = low;
    content_.high = high;
    update();
}

void ForecastChart::paint(QPainter& painter, QSizeF size, const Content& content, double now, const Palette& palette)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const ForecastGeometry geometry{size.width(), size.height(), std::isfinite(now) ? now : 0};
    const PlotRect plot = geometry.plot();
    // Labels stand exactly where they are put: the chart's layout keeps them inside.
    const PlotRect canvas{-1e6, -1e6, 2e6, 2e6};
    const QFont font = labelFont(10.5);
    const auto used = static_cast<double>(content.used);

    // Grid of life used.
    for (const int percent : {0, 25, 50, 75, 100}) {
        const double y = geometry.y(percent);
        QPainterPath line;
        line.addRect(QRectF(44, y, plot.width, 0.5));
        painter.strokePath(line, pen(percent == 0 ? palette.edgeLo : palette.hairline, 1, Qt::SquareCap, Qt::MiterJoin));
        drawText(painter, QString::fromStdString(DriveKit::LocalFormat::percent(percent)), font, palette.ink3, {36, y}, 1,
                 0.5, canvas);
    }
    // Years along the bottom.
    const double first = geometry.firstYear();
    for (int step = 0; step <= 7; ++step) {
        const double year = first + 2 * step;
        const double anchor = step == 0 ? 0 : step == 7 ? 1 : 0.5;
        const auto label = Support::NumberText::ungroupedInteger(static_cast<std::int64_t>(year), Support::Locale::current());
        drawText(painter, QString::fromStdString(label), font, palette.ink3, {geometry.x(year), size.height() - 8},
                 anchor, 0.5, canvas);
    }
    // The rated endurance.
    QPainterPath endurance;
    endurance.moveTo(44, 12);
    endurance.lineTo(44 + plot.width, 12);
    painter.strokePath(endurance, pen(palette.ink3, 1, Qt::FlatCap, Qt::MiterJoin, {2, 4}));
    // Its label stands on the line, clear of it.
    const RatedLabel rated = ratedLabel(font);
    painter.save();
    painter.setPen(palette.ink3);
    rated.layout->lineAt(0).draw(&painter, QPointF(50, rated.top));
    painter.restore();

    // Life used so far: a staircase through the recorded days, held at the
    // plot's left edge only for its first point. Points that are not
    // numbers never reach the drawing.
    std::vector<ForecastHistory::Point> points;
    if (content.history) {
        for (const auto& point : *content.history) {
            if (std::isfinite(point.year) && std::isfinite(point.used)) points.push_back(point);
        }
    }
    QPainterPath lifeLine;
    if (!points.empty()) {
        lifeLine.moveTo(std::max(geometry.x(points.front().year), 44.0), geometry.y(points.front().used));
        for (std::size_t i = 1; i < points.size(); ++i) {
            const double x = geometry.x(points[i].year);
            lifeLine.lineTo(x, geometry.y(points[i - 1].used));
            lifeLine.lineTo(x, geometry.y(points[i].used));
        }
    } else {
        lifeLine.moveTo(44, geometry.y(0));
        lifeLine.lineTo(geometry.x(geometry.now), geometry.y(used));
    }
    painter.strokePath(lifeLine, pen(palette.ink, 1.75, Qt::RoundCap, Qt::RoundJoin));

    const double nowX = geometry.x(geometry.now);
    const double low = drawnYears(content.low);
    const double high = drawnYears(content.high);
    if (high > 0) {
        painter.setClipRect(QRectF(44, 0, plot.width, plot.height + 12));
        QPainterPath fan;
        fan.moveTo(nowX, geometry.y(used));
        fan.lineTo(geometry.x(geometry.now + low), 12);
        fan.lineTo(geometry.x(geometry.now + high), 12);
        fan.closeSubpath();
        painter.fillPath(fan, withOpacity(palette.ink, 0.08));
        QPainterPath middle;
        middle.moveTo(nowX, geometry.y(used));
        middle.lineTo(geometry.x(geometry.now + (low + high) / 2), 12);
        painter.strokePath(middle, pen(palette.ink, 1.75, Qt::FlatCap, Qt::MiterJoin, {4, 5}));
    }
    // Today.
    QPainterPath today;
    today.moveTo(nowX, 12);
    today.lineTo(nowX, plot.height + 12);
    painter.strokePath(today, pen(palette.ink3, 1, Qt::FlatCap, Qt::MiterJoin, {2, 3}));
    // Beside today's line, clear of the forecast's dashed middle line, which
    // starts at the dot and runs through the label's first place when the
    // drive has used little of its life.
    const QString nowText = QString::fromStdString(formatted("NOW · %@", {DriveKit::LocalFormat::percent(content.used)}));
    const QSizeF nowSize = textSize(nowText, font);
    const PlotRect nowPlace = geometry.nowLabel(nowSize.width(), nowSize.height(), used,
                                                high > 0 ? std::optional<double>((low + high) / 2) : std::nullopt);
    drawText(painter, nowText, font, palette.ink3, {nowPlace.minX(), nowPlace.minY()}, 0, 0, canvas);
    QPainterPath dot;
    dot.addEllipse(QPointF(nowX, geometry.y(used)), 4.5, 4.5);
    painter.fillPath(dot, palette.ink);
    painter.restore();
}

QSize ForecastChart::sizeHint() const { return {600, static_cast<int>(canvasHeight + headroom_)}; }
QSize ForecastChart::minimumSizeHint() const { return {120, static_cast<int>(canvasHeight + headroom_)}; }

void ForecastChart::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.translate(0, headroom_);
    paint(painter, QSizeF(width(), canvasHeight), content_, ForecastHistory::yearFraction(clock_.now(), *calendar_), palette_);
}

} // namespace Pelloran
