/*
 * Computes the positions and shapes of the trend and forecast charts. For the trend charts, day
 * fields become lists of optional values with one entry per day, the lists are split into runs of
 * present values, and the path builders map each run through the geometry's x and y. Vertical
 * positions grow downwards, so a higher value has a smaller y. Shapes that share a plot must be
 * given the same geometry and the same lo and hi, or they will not line up. The forecast geometry
 * has its own year axis and uses none of the day slots.
 */
#include "Pelloran/rules/trends/TrendGeometry.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace Pelloran {

namespace {

// A scale's grid lines are sized by values from the readings file: a
// temperature no drive reports must not make a list without end.
constexpr std::size_t tickLimit = 1000;

// Rounds towards minus infinity, so -3 becomes -10 and a scale's bottom stays below a negative
// low.
double floorTens(double value) { return std::floor(value / 10) * 10; }
double ceilTens(double value) { return std::ceil(value / 10) * 10; }

} // namespace

bool PlotRect::intersects(const PlotRect& other) const
{
    return minX() < other.maxX() && other.minX() < maxX() && minY() < other.maxY() && other.minY() < maxY();
}

PlotRect moveInside(PlotRect rect, const PlotRect& bounds)
{
    // The right-hand limit is itself never left of the bounds. In bounds 0 to 100, a rectangle 30
    // wide at 90 moves to 70, and one 120 wide starts at 0.
    rect.x = std::min(std::max(rect.x, bounds.minX()), std::max(bounds.maxX() - rect.width, bounds.minX()));
    rect.y = std::min(std::max(rect.y, bounds.minY()), std::max(bounds.maxY() - rect.height, bounds.minY()));
    return rect;
}

PlotRect placeText(PlotPoint point, double anchorX, double anchorY, double width, double height, const PlotRect& bounds)
{
    return moveInside(PlotRect{point.x - anchorX * width, point.y - anchorY * height, width, height}, bounds);
}

PlotRect TrendGeometry::plot() const
{
    // At least 1 in each direction, so a canvas smaller than its margins gives no negative size
    // and index() has no zero width to divide by.
    return PlotRect{leading, top, std::max(width - leading - trailing, 1.0), std::max(height - top - bottom, 1.0)};
}

double TrendGeometry::slot() const { return plot().width / static_cast<double>(count >= 2 ? count : 1); }

double TrendGeometry::leftEdge(std::size_t index) const { return plot().minX() + slot() * static_cast<double>(index); }

double TrendGeometry::x(std::size_t index) const { return leftEdge(index) + slot() / 2; }

double TrendGeometry::y(double value, double lo, double hi) const
{
    const PlotRect area = plot();
    // Keeps the division below defined when lo equals hi; each value then lands on the plot's
    // bottom.
    const double span = std::max(hi - lo, 1e-9);
    // std::clamp needs its upper bound not to be under its lower one, hence the inner max.
    const double clamped = std::clamp(value, lo, std::max(lo, hi));
    // On a scale of 20 to 60 in a plot 100 high with its bottom at 108, a value of 30 lies at 108
    // - 25 = 83.
    return area.maxY() - (clamped - lo) / span * area.height;
}

std::optional<std::size_t> TrendGeometry::index(double position) const
{
    // Also turns away NaN and infinity, since NaN would pass through the clamp and has no valid
    // conversion to an index.
    if (count < 1 || !std::isfinite(position)) return std::nullopt;
    const PlotRect area = plot();
    const double slotIndex = std::floor((position - area.minX()) / (area.width / static_cast<double>(count)));
    // Clamped while still a double, because converting a negative number to std::size_t is
    // undefined. With 7 slots of 10 starting at 44, position 65 gives day 2, and position 20 gives
    // -3 and so day 0.
    return static_cast<std::size_t>(std::clamp(slotIndex, 0.0, static_cast<double>(count - 1)));
}

TrendGeometry TrendGeometry::band() const
{
    const double plotBottom = plot().maxY();
    // The bottom space is whatever leaves 32 for the plot. In a canvas 150 high with 18 above and
    // 50 below, the first plot ends at 100, so the band starts at 114 with 4 under it. Width and
    // count stay the same, which keeps the band's slots under those of the chart.
    return TrendGeometry{width, height, count, plotBottom + 14, height - plotBottom - 14 - 32};
}

TrendLayout TrendLayout::of(TrendText::Chart chart)
{
    switch (chart) {
    case TrendText::Chart::temperature: return {130, 8, 6, false};
    // The 50 below the plot has to hold what band() takes: 14 of gap and 32 of band, with 4 left
    // over.
    case TrendText::Chart::score: return {150, 18, 50, true};
    case TrendText::Chart::life: return {110, 8, 6, false};
    }
    return {};
}

const TrendScale& TrendScale::percent()
{
    static const TrendScale scale{0, 100, {0, 50, 100}};
    return scale;
}

TrendScale TrendScale::temperature(const std::vector<TrendSeries::Day>& days)
{
    std::optional<std::int64_t> highest;
    std::optional<std::int64_t> lowest;
    for (const auto& day : days) {
        if (day.tempHigh) highest = std::max(highest.value_or(*day.tempHigh), *day.tempHigh);
        if (day.tempLow) lowest = std::min(lowest.value_or(*day.tempLow), *day.tempLow);
    }
    // Both ends are needed for a scale; days with only highs or only lows get the default too.
    if (!highest || !lowest) return TrendScale{20, 60, {20, 40, 60}};
    TrendScale scale;
    scale.lo = floorTens(static_cast<double>(*lowest) - 3);
    // Lows of 34 and highs of 52 give 30 to 60. If both are 34, the top would be 40, and the
    // minimum span of 20 raises it to 50.
    scale.hi = std::max(ceilTens(static_cast<double>(*highest) + 6), scale.lo + 20);
    // Wide scales get fewer lines. The top may then go without one: 10 to 80 has lines at 10, 30,
    // 50 and 70.
    const double step = scale.hi - scale.lo > 60 ? 20 : 10;
    // The limit also ends the loop for values so large that adding the step no longer changes the
    // double.
    for (double tick = scale.lo; tick <= scale.hi && scale.ticks.size() < tickLimit; tick += step) {
        scale.ticks.push_back(static_cast<std::int64_t>(tick));
    }
    return scale;
}

std::vector<DayRun> dayRuns(const std::vector<bool>& flags)
{
    std::vector<DayRun> runs;
    for (std::size_t index = 0; index < flags.size(); ++index) {
        if (!flags[index]) continue;
        // A flag right after the last run extends it, any other starts a new one: true, true,
        // false, true gives (0, 1) and (3, 3).
        if (!runs.empty() && runs.back().second + 1 == index) runs.back().second = index;
        else runs.emplace_back(index, index);
    }
    return runs;
}

std::vector<DayRun> valueRuns(const std::vector<std::optional<double>>& values)
{
    std::vector<bool> flags(values.size());
    for (std::size_t index = 0; index < values.size(); ++index) flags[index] = values[index].has_value();
    return dayRuns(flags);
}

std::vector<std::size_t> dateLabelIndices(std::size_t count)
{
    if (count == 0) return {};
    if (count == 1) return {0};
    if (count <= 7) return {0, count - 1};
    // Integer division rounds the inner two down: 30 days give 0, 9, 19 and 29. From 8 days on the
    // four are distinct.
    return {0, (count - 1) / 3, 2 * (count - 1) / 3, count - 1};
}

std::optional<int> tierLevel(std::optional<Tier> tier)
{
    if (!tier) return std::nullopt;
    switch (*tier) {
    case Tier::healthy: return 5;
    case Tier::watch: return 4;
    case Tier::warning: return 3;
    case Tier::failing: return 2;
    case Tier::failed: return 1;
    case Tier::limited: return 0;
    }
    return std::nullopt;
}

// Days without the field keep an empty entry, since the path builders take an entry's position as
// its day number.
std::vector<std::optional<double>> dayValues(const std::vector<TrendSeries::Day>& days,
                                             std::optional<std::int64_t> TrendSeries::Day::*field)
{
    std::vector<std::optional<double>> values;
    values.reserve(days.size());
    for (const auto& day : days) {
        const auto& value = day.*field;
        values.push_back(value ? std::optional<double>(static_cast<double>(*value)) : std::nullopt);
    }
    return values;
}

std::vector<std::optional<double>> dayLevels(const std::vector<TrendSeries::Day>& days)
{
    std::vector<std::optional<double>> levels;
    levels.reserve(days.size());
    for (const auto& day : days) {
        const auto level = tierLevel(day.tier);
        // Tests for presence and not for zero, so a level of 0 is a value to draw and not a gap.
        levels.push_back(level ? std::optional<double>(*level) : std::nullopt);
    }
    return levels;
}

std::vector<Polyline> linePath(const std::vector<std::optional<double>>& values, const TrendGeometry& geometry,
                               double lo, double hi)
{
    std::vector<Polyline> lines;
    // Leaves half a point free at each side of the slot, but never goes under 1.5, so a lone day
    // stays visible in a long history: a slot of 20 gives 9.5, a slot of 3 gives 1.5.
    const double halfWidth = std::max(geometry.slot() / 2 - 0.5, 1.5);
    for (const auto& [a, b] : valueRuns(values)) {
        if (a == b) {
            const double y = geometry.y(*values[a], lo, hi);
            lines.push_back({{geometry.x(a) - halfWidth, y}, {geometry.x(a) + halfWidth, y}});
            continue;
        }
        Polyline line;
        line.reserve(b - a + 1);
        for (std::size_t i = a; i <= b; ++i) line.push_back({geometry.x(i), geometry.y(*values[i], lo, hi)});
        lines.push_back(std::move(line));
    }
    return lines;
}

std::vector<Polyline> temperatureBandPath(const std::vector<TrendSeries::Day>& days, const TrendGeometry& geometry,
                                          double lo, double hi)
{
    std::vector<bool> both(days.size());
    // high and low below dereference both fields unchecked, so they may be called only for days
    // inside these runs.
    for (std::size_t i = 0; i < days.size(); ++i) both[i] = days[i].tempHigh && days[i].tempLow;
    std::vector<Polyline> shapes;
    const auto high = [&](std::size_t i) { return geometry.y(static_cast<double>(*days[i].tempHigh), lo, hi); };
    const auto low = [&](std::size_t i) { return geometry.y(static_cast<double>(*days[i].tempLow), lo, hi); };
    for (const auto& [a, b] : dayRuns(both)) {
        if (a == b) {
            // One slot centre alone would make a polygon without width, so the slot's edges are
            // used.
            const double left = geometry.leftEdge(a);
            const double right = left + geometry.slot();
            shapes.push_back({{left, high(a)}, {right, high(a)}, {right, low(a)}, {left, low(a)}});
            continue;
        }
        Polyline shape;
        shape.reserve(2 * (b - a + 1));
        for (std::size_t i = a; i <= b; ++i) shape.push_back({geometry.x(i), high(i)});
        // Counts from b down to a, both included; testing before the decrement keeps the unsigned
        // index from wrapping when a is 0.
        for (std::size_t i = b + 1; i-- > a;) shape.push_back({geometry.x(i), low(i)});
        shapes.push_back(std::move(shape));
    }
    return shapes;
}

std::vector<Polyline> stepPath(const std::vector<std::optional<double>>& values, const TrendGeometry& geometry,
                               double lo, double hi)
{
    std::vector<Polyline> lines;
    for (const auto& [a, b] : valueRuns(values)) {
        Polyline line;
        line.reserve(2 * (b - a + 1) + 1);
        line.push_back({geometry.leftEdge(a), geometry.y(*values[a], lo, hi)});
        for (std::size_t i = a; i <= b; ++i) {
            const double y = geometry.y(*values[i], lo, hi);
            // From the run's second day on, this point shares its x with the one before it, and
            // that makes the riser between two levels.
            line.push_back({geometry.leftEdge(i), y});
            line.push_back({geometry.leftEdge(i + 1), y});
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

std::vector<Polyline> bridgePath(const std::vector<std::optional<double>>& values, const TrendGeometry& geometry,
                                 double lo, double hi)
{
    std::vector<Polyline> bridges;
    const auto runs = valueRuns(values);
    // Starts at the second run, so gaps before the first value or after the last one get no
    // bridge. With values on days 0, 1 and 4, the bridge runs from the left edge of day 2 to that
    // of day 4, meeting the ends of the step lines.
    for (std::size_t k = 1; k < runs.size(); ++k) {
        const std::size_t q = runs[k - 1].second;
        const std::size_t r = runs[k].first;
        const double from = geometry.y(*values[q], lo, hi);
        bridges.push_back({{geometry.leftEdge(q + 1), from},
                           {geometry.leftEdge(r), from},
                           {geometry.leftEdge(r), geometry.y(*values[r], lo, hi)}});
    }
    return bridges;
}

std::vector<Hatch> hatching(const std::vector<TrendSeries::Day>& days, const TrendGeometry& geometry, double bottomY)
{
    std::vector<bool> unread(days.size());
    // Goes by the read flag and not by a value: a day that was read but lacks a temperature is not
    // hatched.
    for (std::size_t i = 0; i < days.size(); ++i) unread[i] = !days[i].read;
    const PlotRect area = geometry.plot();
    const double s = geometry.slot();
    std::vector<Hatch> hatches;
    for (const auto& [a, b] : dayRuns(unread)) {
        Hatch hatch;
        hatch.rect = PlotRect{area.minX() + s * static_cast<double>(a), area.minY(), s * static_cast<double>(b - a + 1),
                              bottomY - area.minY()};
        const double side = hatch.rect.height;
        // Each line leans right by the rectangle's height, so the first must start that far to the
        // left for the top-left corner to be covered. A rectangle 30 wide and 60 high gets 15
        // lines.
        for (double x0 = hatch.rect.minX() - side; x0 < hatch.rect.maxX(); x0 += 6) {
            hatch.lines.push_back({{x0, hatch.rect.maxY()}, {x0 + side, hatch.rect.minY()}});
        }
        hatches.push_back(std::move(hatch));
    }
    return hatches;
}

std::vector<std::optional<PlotRect>> placeChangeLabels(const std::vector<ChangeLabel>& labels, const PlotRect& bounds,
                                                       double top, double gap)
{
    std::vector<std::optional<PlotRect>> placed(labels.size());
    std::vector<PlotRect> taken;
    // Looks for another label's line strictly between the two positions; a line exactly on either
    // end does not count.
    const auto lineWithin = [&](std::size_t self, double from, double to) {
        for (std::size_t other = 0; other < labels.size(); ++other) {
            if (other != self && labels[other].x > from && labels[other].x < to) return true;
        }
        return false;
    };
    const auto overlapsTaken = [&](const PlotRect& rect) {
        return std::any_of(taken.begin(), taken.end(), [&](const PlotRect& other) {
            // Taken labels are widened by the gap at the sides only, as all labels share one top.
            return rect.intersects(PlotRect{other.x - gap, other.y, other.width + 2 * gap, other.height});
        });
    };
    // Goes backwards because the last label claims first, so the newest wins only if the caller
    // passes labels oldest first. A label that finds no place stays empty and blocks nobody.
    for (std::size_t k = labels.size(); k-- > 0;) {
        const ChangeLabel& label = labels[k];
        const PlotRect right = moveInside({label.x + gap, top, label.width, label.height}, bounds);
        // Moving inside the bounds may have pushed the label back over its own line. With bounds
        // ending at 100, a gap of 4 and a line at 90, a label 30 wide moves from 94 to 70 and is
        // refused here; on the left it fits from 56 to 86.
        if (right.minX() >= label.x && !lineWithin(k, right.minX() - gap, right.maxX() + gap) && !overlapsTaken(right)) {
            placed[k] = right;
            taken.push_back(right);
            continue;
        }
        const PlotRect left = moveInside({label.x - gap - label.width, top, label.width, label.height}, bounds);
        if (left.maxX() <= label.x && !lineWithin(k, left.minX() - 3 * gap, left.maxX() + 3 * gap) &&
            !overlapsTaken(left)) {
            placed[k] = left;
            taken.push_back(left);
        }
    }
    return placed;
}

bool isWorse(const TrendSeries::TierChange& change)
{
    return severityRank(change.to) > severityRank(change.from);
}

// Unlike the trend plot, this size has no lower limit: the canvas must be wider than 54 and higher
// than 38 for a plot with any area.
PlotRect ForecastGeometry::plot() const { return PlotRect{44, plotTop, width - 54, height - 38}; }

double ForecastGeometry::firstYear() const { return std::floor(now) - 2; }

// Years outside the window are not clamped and land outside the plot. For now = 2026.8 the window
// starts at 2024, and today's line stands a fifth of the way across.
double ForecastGeometry::x(double year) const { return 44 + plot().width * (year - firstYear()) / yearsShown; }

double ForecastGeometry::y(double percentUsed) const { return plotTop + plot().height * (1 - percentUsed / 100); }

namespace {

// Whether the segment from a to b passes through the rectangle (Liang–Barsky clipping).
bool segmentCrosses(double ax, double ay, double bx, double by, const PlotRect& rect)
{
    // The part of the segment still inside, as fractions of its length. Each rectangle edge
    // narrows it, and once enter passes leave nothing is left. From (0, 0) to (10, 10) against x 4
    // to 6 and y 0 to 2, it enters at 0.4 but leaves at 0.2, so there is no crossing.
    double enter = 0, leave = 1;
    const double dx = bx - ax, dy = by - ay;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {ax - rect.minX(), rect.maxX() - ax, ay - rect.minY(), rect.maxY() - ay};
    for (int i = 0; i < 4; ++i) {
        // Parallel to this pair of edges: a start outside can never get in, and one inside sets no
        // limit.
        if (p[i] == 0) {
            if (q[i] < 0) return false;
            continue;
        }
        const double t = q[i] / p[i];
        if (p[i] < 0) enter = std::max(enter, t);
        else leave = std::min(leave, t);
        if (enter > leave) return false;
    }
    return true;
}

PlotRect grown(const PlotRect& rect, double by) { return {rect.x - by, rect.y - by, rect.width + 2 * by, rect.height + 2 * by}; }

} // namespace

PlotRect ForecastGeometry::nowLabel(double labelWidth, double labelHeight, double used,
                                    std::optional<double> middleYears) const
{
    const PlotRect area = plot();
    const double nowX = x(now);
    const double dotY = y(used);
    // The plot's bottom is at 12 + its height, so 10 above that is the height + 2.
    const double bottomMiddle = area.height + 2;
    const double topMiddle = 12 + 6 + labelHeight / 2;
    // In order of preference, as the first clear one is taken.
    const std::array<PlotRect, 4> places{
        PlotRect{nowX + 6, bottomMiddle - labelHeight / 2, labelWidth, labelHeight},
        PlotRect{nowX + 6, topMiddle - labelHeight / 2, labelWidth, labelHeight},
        PlotRect{nowX - 6 - labelWidth, bottomMiddle - labelHeight / 2, labelWidth, labelHeight},
        PlotRect{nowX - 6 - labelWidth, topMiddle - labelHeight / 2, labelWidth, labelHeight},
    };
    // 2 pt of air, and half the dashed line's width.
    const auto clear = [&](const PlotRect& place) {
        const PlotRect guarded = grown(place, 2 + 0.875);
        // Without a finite forecast there is no dashed line to avoid, and only the dot is tested.
        if (middleYears && std::isfinite(*middleYears) &&
            segmentCrosses(nowX, dotY, x(now + *middleYears), 12, guarded)) {
            return false;
        }
        // The dot, 4.5 in radius, which the first place passes 1.5 to its right.
        const double nearX = std::clamp(nowX, place.minX(), place.maxX());
        // Clamping the dot's centre into the label gives the label's nearest point. A label level
        // with the dot and starting 6 beside it is clear, as 6 is more than 5.5.
        const double nearY = std::clamp(dotY, place.minY(), place.maxY());
        return std::hypot(nearX - nowX, nearY - dotY) > 4.5 + 1;
    };
    for (const PlotRect& place : places) {
        if (clear(place)) return place;
    }
    // With no clear place the label still gets the preferred one, overlap included, so the caller
    // always has a position.
    return places.front();
}

} // namespace Pelloran
