/*
 * Works out the numbers and words of a drive's life forecast, in two parts. One is drawn from the
 * stored readings, the other from the drive's forecast and the share of writes left out. The
 * slider functions turn a pointer's place into such a share and a share back into a step or a
 * place on the track. Nothing is kept between calls.
 */
#include "Pelloran/rules/trends/ForecastFigures.h"

#include "DriveKit/text/LocalFormat.h"
#include "Pelloran/rules/catalog/PelloranText.h"
#include "Pelloran/rules/model/HistoryApplication.h"
#include "Pelloran/rules/model/OverviewWording.h"
#include "Support/Numbers.h"

#include <algorithm>
#include <cmath>

namespace Pelloran {

// The order matters: the points need historyEnabled, the basis line needs writeDays, and the
// confidence line needs the level and the count.
ForecastBasis ForecastBasis::of(const DriveSummary& drive, const std::vector<Reading>& rows, Support::Date now,
                                const DriveKit::Calendar& calendar)
{
    ForecastBasis basis;
    if (const auto rate = ForecastHistory::writeRate(rows)) {
        basis.writeDays = Support::Numbers::checkedIntegral<std::int64_t>(Support::Numbers::roundHalfAwayFromZero(rate->days));
    }
    basis.historyEnabled = lifeForecastFromHistory(drive, rows, now).has_value();
    // An unknown life used counts as 0 for the points, while the basis line below is given the
    // missing value as it is.
    basis.points = ForecastHistory::points(rows, basis.historyEnabled, drive.lifeUsed.value_or(0), now, calendar);
    basis.basis = OverviewWording::forecastBasis(drive.forecast, drive.lifeUsed, basis.writeDays);
    basis.level = drive.forecast ? drive.forecast->confidence : DriveKit::LifeForecast::Confidence::low;
    basis.readingCount = static_cast<std::int64_t>(rows.size());
    basis.confidenceLine = OverviewWording::confidenceLine(basis.level, basis.readingCount);
    return basis;
}

WhatIfFigures WhatIfFigures::of(const DriveSummary& drive, double writeLess)
{
    WhatIfFigures figures;
    // Holding the share to 0.6 keeps the divisor below at 0.4 or more, so the factor is at most
    // 2.5.
    figures.writeLess = std::isfinite(writeLess) ? std::clamp(writeLess, 0.0, WhatIfSteps::maximum) : 0.0;
    // With 0.2 left out the factor is 1 / 0.8 = 1.25: a forecast of 4 to 8 years shows as 5 to 10,
    // and the gain is 6 × 0.25 = 1.5 years.
    figures.factor = 1 / (1 - figures.writeLess);
    if (const auto& forecast = drive.forecast) {
        figures.shownLow = forecast->lowYears * figures.factor;
        figures.shownHigh = forecast->highYears * figures.factor;
        figures.gain = (forecast->lowYears + forecast->highYears) / 2 * (figures.factor - 1);
        figures.headline = OverviewWording::forecastYears(figures.shownLow, figures.shownHigh);
    } else {
        figures.headline = OverviewWording::forecastHeadline(std::nullopt, drive.lifeUsed, drive.tier);
    }
    // Below half a percent the rounded figure would be 0, and the label would offer to write 0%
    // less.
    if (figures.writeLess < 0.005) {
        figures.label = text("At your current usage");
    } else {
        const double percent = Support::Numbers::roundHalfAwayFromZero(figures.writeLess * 100);
        figures.label = formatted("If you write %@ less", {DriveKit::LocalFormat::percent(static_cast<std::int64_t>(percent))});
    }
    return figures;
}

namespace WhatIfSteps {

int step(double value)
{
    // A value that is not finite must not reach the cast to int, whose result would be undefined;
    // even positive infinity gives step 0.
    if (!std::isfinite(value)) return 0;
    return static_cast<int>(std::clamp(Support::Numbers::roundHalfAwayFromZero(value / stepSize), 0.0, double{segmentCount}));
}

// The 5 is stepSize as a percent and has to change with it.
int percent(double value) { return step(value) * 5; }

double dragValue(double x, double trackWidth)
{
    // A track this narrow is not divided by; x itself is taken as the fraction and then held to 0
    // to 1.
    double fraction = trackWidth <= 1 ? x : x / trackWidth;
    if (!std::isfinite(fraction)) fraction = fraction > 0 ? 1 : 0;
    fraction = std::clamp(fraction, 0.0, 1.0);
    // At 105 on a track 240 wide the fraction is 0.4375, the share 0.2625 and the step 5.25, which
    // rounds to 5 and gives 0.25.
    return Support::Numbers::roundHalfAwayFromZero(fraction * maximum / stepSize) * stepSize;
}

// Neither direction snaps to a step: 0.32 goes up to 0.37.
double increment(double value) { return std::min(value + stepSize, maximum); }
double decrement(double value) { return std::max(value - stepSize, 0.0); }

// The 1 is half the thumb's width: 0.3 on a track 240 wide gives 119, and 0 gives -1, just outside
// the track.
double thumbX(double value, double trackWidth) { return value * trackWidth / maximum - 1; }

std::vector<Segment> segments(double trackWidth)
{
    constexpr double gap = 3;
    // A width of 240 leaves 207 after 11 gaps, so 17.25 each, and the last segment ends at 240.
    // Below 33 the widths are 0 rather than negative.
    const double width = std::max((trackWidth - gap * (segmentCount - 1)) / segmentCount, 0.0);
    std::vector<Segment> result;
    result.reserve(segmentCount);
    for (int i = 0; i < segmentCount; ++i) result.push_back({i * (width + gap), width});
    return result;
}

} // namespace WhatIfSteps

} // namespace Pelloran
