/*
 * Builds the small marks a widget is made of: a signal meter, a health ring and the logo. The
 * meter, the ring and the gradient logo are each created without a parent and handed to a
 * KeepsColor, with the words for a screen reader or with none; the logo in one colour is returned
 * bare. Both logos are the same shape, which asks a brush function for its fill at each paint.
 */
#include "Pelloran/views/widgetviews/WidgetMarks.h"

#include "Pelloran/rules/catalog/PelloranText.h"
#include "Pelloran/views/kit/FalconLogo.h"
#include "Pelloran/views/kit/HealthCore.h"
#include "Pelloran/views/kit/MeterGeometry.h"
#include "Pelloran/views/kit/Palette.h"
#include "Pelloran/views/kit/SignalMeter.h"
#include "Pelloran/views/kit/Tier.h"

#include <QtGui/QLinearGradient>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

#include <cmath>
#include <functional>
#include <vector>

namespace Pelloran {

namespace {

// The logo fitted into its frame, filled even-odd so its cut-outs stay open.
class LogoShape : public QWidget {
public:
    LogoShape(std::function<QBrush(const QRectF&)> brush, double width, double height, QWidget* parent)
        : QWidget(parent), brush_(std::move(brush)), width_(width), height_(height)
    {
        // A widget's size is in whole points, so a width of 26.4 becomes 27, while the path is
        // still fitted to the exact figures. Rounding down would clip the logo's far edge.
        setFixedSize(static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(height)));
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF frame(0, 0, width_, height_);
        QPainterPath path = FalconLogo::fittedPath(frame);
        path.setFillRule(Qt::OddEvenFill);
        // The brush is made for the box of the fitted path, not for the frame, so a gradient runs
        // from corner to corner of the logo itself.
        painter.fillPath(path, brush_(path.boundingRect()));
    }

private:
    std::function<QBrush(const QRectF&)> brush_;
    double width_;
    double height_;
};

const std::vector<double> meterHeights(MeterGeometry::standardBarHeights.begin(), MeterGeometry::standardBarHeights.end());

} // namespace

QString widgetMeterLabel(Tier tier)
{
    // The name and the number of lit bars fill the two places in this order; the cast gives the
    // 64-bit integer that %lld stands for.
    return QString::fromStdString(
        formatted("%@, signal %lld of 5", {name(tier), static_cast<std::int64_t>(MeterGeometry::litBars(tier))}));
}

KeepsColor* makeWidgetMeter(Tier tier, bool showsLabel, double scale, const WidgetEnvironment& environment,
                            QWidget* parent)
{
    const Palette palette(environment.scheme);
    auto* meter = new SignalMeter(tier, signal(tier, environment.scheme).color(), palette, showsLabel, scale, meterHeights);
    return new KeepsColor(widgetMeterLabel(tier), meter, environment, parent);
}

QString widgetCoreLabel(const DriveSummary& drive)
{
    if (!drive.score) return QString::fromStdString(text("No health data"));
    return QString::fromStdString(formatted("Health %lld of 100", {*drive.score}));
}

KeepsColor* makeWidgetCore(const DriveSummary& drive, double size, const WidgetEnvironment& environment, QWidget* parent)
{
    // The ring takes a double, and a missing score has to stay missing on the way: a score of 0 is
    // still a score and reads "Health 0 of 100".
    const std::optional<double> score =
        drive.score ? std::optional<double>(static_cast<double>(*drive.score)) : std::nullopt;
    auto* core = new HealthCore(score, signal(drive.tier, environment.scheme), Palette(environment.scheme), size,
                                false, true);
    return new KeepsColor(widgetCoreLabel(drive), core, environment, parent);
}

KeepsColor* makeBrandFalcon(double width, double height, const WidgetEnvironment& environment, QWidget* parent)
{
    auto* logo = new LogoShape([](const QRectF& box) { return QBrush(Brand::gradient(box.topLeft(), box.bottomRight())); },
                               width, height, nullptr);
    return new KeepsColor(std::nullopt, logo, environment, parent);
}

QWidget* makeLogoMark(const QColor& color, double width, double height, QWidget* parent)
{
    // The colour is captured by value, because the widget keeps the function and calls it at later
    // paints, when the caller's colour may be gone.
    return new LogoShape([color](const QRectF&) { return QBrush(color); }, width, height, parent);
}

} // namespace Pelloran
