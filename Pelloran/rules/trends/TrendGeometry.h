#pragma once

#include "Pelloran/rules/model/Tier.h"
#include "Pelloran/rules/trends/TrendSeries.h"
#include "Pelloran/rules/trends/TrendText.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

// The plot geometry of the History page's trend charts, and the shapes drawn
// in it, as plain numbers: the views turn them into paths and paint them.
namespace Pelloran {

struct PlotPoint {
    double x = 0;
    double y = 0;
    bool operator==(const PlotPoint&) const = default;
};

struct PlotRect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    double minX() const { return x; }
    double maxX() const { return x + width; }
    double minY() const { return y; }
    double maxY() const { return y + height; }
    // Whether the two overlap in an area (touching edges do not).
    bool intersects(const PlotRect& other) const;
    bool operator==(const PlotRect&) const = default;
};

// Where a text stands: the rectangle of its measured size put at a point by
// an anchor (0, 0 the top-leading corner, 1, 1 the bottom-trailing one),
// then moved inside the bounds; a text wider than the bounds starts at
// their left edge.
PlotRect placeText(PlotPoint point, double anchorX, double anchorY, double width, double height, const PlotRect& bounds);
// The rectangle moved inside the bounds, as placeText does.
PlotRect moveInside(PlotRect rect, const PlotRect& bounds);

// One drawing's plot: one slot of equal width per day, 44 pt at the left for
// the grid labels and 10 pt free at the right.
struct TrendGeometry {
    double width = 0;  // the canvas
    double height = 0;
    std::size_t count = 0; // days
    double top = 0;    // space above the plot
    double bottom = 0; // space below it

    static constexpr double leading = 44;
    static constexpr double trailing = 10;

    PlotRect plot() const;
    // The width of one day's slot (the whole plot for fewer than two days).
    double slot() const;
    // The left edge of day i's slot (i may be `count`: the plot's right edge).
    double leftEdge(std::size_t index) const;
    // The centre of day i's slot.
    double x(std::size_t index) const;
    // The height of a value on the scale lo…hi; values outside it sit on its edge.
    double y(double value, double lo, double hi) const;
    // The day under a horizontal position, the margins selecting the first
    // or the last day; none without days.
    std::optional<std::size_t> index(double x) const;
    // The score chart's status band: 32 pt high, 14 pt under this plot.
    TrendGeometry band() const;
};

// What each chart kind is drawn at: view height, the space above and below its plot.
struct TrendLayout {
    double height = 0;
    double top = 0;
    double bottom = 0;
    bool hasBand = false;

    static TrendLayout of(TrendText::Chart chart);
};

// A chart's vertical scale: the values at the bottom and the top of the
// plot, and those that get a grid line, ascending.
struct TrendScale {
    double lo = 0;
    double hi = 0;
    std::vector<std::int64_t> ticks;

    // 0 to 100, lines at 0, 50 and 100.
    static const TrendScale& percent();
    // From the days' lowest low and highest high, in tens with room above
    // and below; 20 to 60 without them.
    static TrendScale temperature(const std::vector<TrendSeries::Day>& days);

    bool operator==(const TrendScale&) const = default;
};

// First and last index (both included) of each run of true flags, in order.
using DayRun = std::pair<std::size_t, std::size_t>;
std::vector<DayRun> dayRuns(const std::vector<bool>& flags);
// The runs of days whose value is present.
std::vector<DayRun> valueRuns(const std::vector<std::optional<double>>& values);

// The days the date axis labels: none for no day, the one day, the first and
// last up to 7 days, else the first, a third, two thirds and the last.
std::vector<std::size_t> dateLabelIndices(std::size_t count);

// A status's level on the score chart's band, 5 (healthy, on top) to 1
// (failed); limited 0; a day without a status has none.
std::optional<int> tierLevel(std::optional<Tier> tier);

// Shapes in plot coordinates. A polyline is drawn through its points in order.
using Polyline = std::vector<PlotPoint>;

// Each day's value of a field, as numbers for the geometry.
std::vector<std::optional<double>> dayValues(const std::vector<TrendSeries::Day>& days,
                                             std::optional<std::int64_t> TrendSeries::Day::*field);
std::vector<std::optional<double>> dayLevels(const std::vector<TrendSeries::Day>& days);

// Temperature lines: a polyline through the slot centres of each run; a
// lone day is a flat stroke nearly as wide as its slot.
std::vector<Polyline> linePath(const std::vector<std::optional<double>>& values, const TrendGeometry& geometry,
                               double lo, double hi);
// The band between the highs and the lows, closed polygons: a lone day is
// its whole slot, a run goes along the highs and back along the lows.
std::vector<Polyline> temperatureBandPath(const std::vector<TrendSeries::Day>& days, const TrendGeometry& geometry,
                                          double lo, double hi);
// Step lines: each day a level across its whole slot, joined by risers at the slot edges.
std::vector<Polyline> stepPath(const std::vector<std::optional<double>>& values, const TrendGeometry& geometry,
                               double lo, double hi);
// Across each gap between two runs: the last value carried flat to the next
// run's left edge, then a step to its value.
std::vector<Polyline> bridgePath(const std::vector<std::optional<double>>& values, const TrendGeometry& geometry,
                                 double lo, double hi);

// The hatching of days without readings: one rectangle per unread run, from
// the plot's top down to `bottomY`, and the 45° lines 6 pt apart inside it
// (to be clipped to it).
struct Hatch {
    PlotRect rect;
    std::vector<std::pair<PlotPoint, PlotPoint>> lines;
};
std::vector<Hatch> hatching(const std::vector<TrendSeries::Day>& days, const TrendGeometry& geometry, double bottomY);

// Where each status change's label stands, newest first claiming its place:
// right of its line when that leaves every other line and label clear,
// else left of it, else nowhere.
struct ChangeLabel {
    double x = 0; // the change's line
    double width = 0;
    double height = 0;
};
std::vector<std::optional<PlotRect>> placeChangeLabels(const std::vector<ChangeLabel>& labels, const PlotRect& bounds,
                                                       double top, double gap);

// A change for the worse: a status more severe than the one before.
bool isWorse(const TrendSeries::TierChange& change);

// The forecast chart's plot: life used (0 % at the bottom, 100 % at the top)
// against calendar years, a 14-year window from two years before this one.
struct ForecastGeometry {
    double width = 0;
    double height = 0;
    double now = 0; // today as a fractional year

    PlotRect plot() const; // 44 pt at the left, 10 at the right, 12 above, 26 below
    double firstYear() const; // the whole year two before today's
    double x(double year) const;
    double y(double percentUsed) const;

    // Where today's label ("NOW · 12%", `labelWidth` × `labelHeight`) stands:
    // its leading edge 6 right of today's line and its middle 10 above the
    // plot's bottom, unless the forecast's dashed middle line (to
    // `middleYears` from now; none without a forecast) or today's dot would
    // run through it there, as they do for a drive that has used little of
    // its life. Then the first place clear of both of: under the 100 % line
    // right of today's line, and the same two places left of it.
    PlotRect nowLabel(double labelWidth, double labelHeight, double used, std::optional<double> middleYears) const;

    static constexpr double yearsShown = 14;
    static constexpr double plotTop = 12; // the 100 % line
};

} // namespace Pelloran
