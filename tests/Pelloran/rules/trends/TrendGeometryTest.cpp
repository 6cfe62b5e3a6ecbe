#include "Pelloran/rules/trends/TrendGeometry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace Pelloran;
using Day = TrendSeries::Day;

namespace {

Day withTemperatures(std::optional<std::int64_t> high, std::optional<std::int64_t> low)
{
    Day day;
    day.read = true;
    day.tempHigh = high;
    day.tempLow = low;
    return day;
}

std::vector<std::optional<double>> values(std::initializer_list<std::optional<double>> list) { return list; }

} // namespace

TEST(TrendGeometry, PlotSlotsAndPointer)
{
    // A 554-pt canvas: the plot is 500 pt wide after 44 at the left and 10 at the right.
    const TrendGeometry five{554, 130, 5, 8, 6};
    EXPECT_EQ(five.plot(), (PlotRect{44, 8, 500, 116}));
    EXPECT_DOUBLE_EQ(five.slot(), 100);
    EXPECT_DOUBLE_EQ(five.leftEdge(2), 244);
    EXPECT_DOUBLE_EQ(five.x(2), 294);
    EXPECT_DOUBLE_EQ(five.y(50, 0, 100), 66);
    EXPECT_DOUBLE_EQ(five.y(150, 0, 100), 8);   // over the scale: its top
    EXPECT_DOUBLE_EQ(five.y(-3, 0, 100), 124);  // under it: its bottom
    // The label margin selects the first day, past the plot the last.
    EXPECT_EQ(five.index(0), 0u);
    EXPECT_EQ(five.index(343.9), 2u);
    EXPECT_EQ(five.index(2000), 4u);
    EXPECT_FALSE((TrendGeometry{554, 130, 0, 8, 6}.index(100)));

    // One day: the slot is the whole plot.
    const TrendGeometry one{554, 130, 1, 8, 6};
    EXPECT_DOUBLE_EQ(one.slot(), 500);
    EXPECT_DOUBLE_EQ(one.x(0), 294);
    // A canvas narrower than the margins still has a plot 1 pt wide and high.
    EXPECT_EQ((TrendGeometry{20, 10, 3, 8, 6}.plot()), (PlotRect{44, 8, 1, 1}));

    // The score chart at 150 pt: its plot spans 18 to 100, its band 114 to 146.
    const TrendGeometry score{554, 150, 5, 18, 50};
    EXPECT_DOUBLE_EQ(score.plot().minY(), 18);
    EXPECT_DOUBLE_EQ(score.plot().maxY(), 100);
    EXPECT_DOUBLE_EQ(score.band().plot().minY(), 114);
    EXPECT_DOUBLE_EQ(score.band().plot().maxY(), 146);
    // Band rows lie 8 pt apart, level 5 on top.
    EXPECT_DOUBLE_EQ(score.band().y(5, 1, 5), 114);
    EXPECT_DOUBLE_EQ(score.band().y(4, 1, 5), 122);
    EXPECT_DOUBLE_EQ(score.band().y(1, 1, 5), 146);
}

TEST(TrendGeometry, Scales)
{
    struct Case {
        const char* name;
        std::vector<Day> days;
        TrendScale expected;
    };
    const std::vector<Case> cases{
        {"no temperatures", {Day{}}, {20, 60, {20, 40, 60}}},
        {"highs without lows", {withTemperatures(40, std::nullopt)}, {20, 60, {20, 40, 60}}},
        {"lows from 31, highs to 47", {withTemperatures(47, 31), withTemperatures(40, 33)}, {20, 60, {20, 30, 40, 50, 60}}},
        {"highs to 74, lows to 21: steps of 20 and the top ten without a line",
         {withTemperatures(74, 21)},
         {10, 80, {10, 30, 50, 70}}},
        {"a narrow range is at least 20 wide", {withTemperatures(24, 23)}, {20, 40, {20, 30, 40}}},
        {"below freezing", {withTemperatures(5, -12)}, {-20, 20, {-20, -10, 0, 10, 20}}},
    };
    for (const auto& c : cases) EXPECT_EQ(TrendScale::temperature(c.days), c.expected) << c.name;
    EXPECT_EQ(TrendScale::percent(), (TrendScale{0, 100, {0, 50, 100}}));
    // A temperature no drive reports cannot make a list without end.
    EXPECT_LE(TrendScale::temperature({withTemperatures(4'000'000'000'000, 0)}).ticks.size(), 1000u);
}

TEST(TrendGeometry, RunsAndDateLabels)
{
    EXPECT_EQ(dayRuns({}), std::vector<DayRun>{});
    EXPECT_EQ(dayRuns({true, true, false, true, false, false, true, true}),
              (std::vector<DayRun>{{0, 1}, {3, 3}, {6, 7}}));
    EXPECT_EQ(valueRuns(values({std::nullopt, 4.0, 5.0, std::nullopt})), (std::vector<DayRun>{{1, 2}}));

    struct Case {
        std::size_t count;
        std::vector<std::size_t> labels;
    };
    for (const auto& c : std::vector<Case>{{0, {}}, {1, {0}}, {2, {0, 1}}, {7, {0, 6}}, {8, {0, 2, 4, 7}},
                                           {400, {0, 133, 266, 399}}}) {
        EXPECT_EQ(dateLabelIndices(c.count), c.labels) << c.count;
    }
    EXPECT_EQ(tierLevel(Tier::healthy), 5);
    EXPECT_EQ(tierLevel(Tier::failed), 1);
    EXPECT_EQ(tierLevel(Tier::limited), 0);
    EXPECT_EQ(tierLevel(std::nullopt), std::nullopt);
}

TEST(TrendGeometry, Paths)
{
    // Five days of 100 pt on a 0…100 scale whose plot runs from y 8 to 108.
    const TrendGeometry geometry{554, 114, 5, 8, 6};
    // A lone day is a flat stroke nearly its slot wide; a run goes through the centres.
    EXPECT_EQ(linePath(values({50.0, std::nullopt, 10.0, 20.0, std::nullopt}), geometry, 0, 100),
              (std::vector<Polyline>{{{44 + 50 - 49.5, 58}, {44 + 50 + 49.5, 58}}, {{294, 98}, {394, 88}}}));
    // One day of one: half a plot either side of the centre, less half a point.
    const TrendGeometry single{554, 114, 1, 8, 6};
    EXPECT_EQ(linePath(values({50.0}), single, 0, 100), (std::vector<Polyline>{{{44.5, 58}, {543.5, 58}}}));

    // Steps across whole slots, a dotted bridge across the gap at the last
    // value, stepping at the next run's left edge.
    const auto scores = values({50.0, 60.0, std::nullopt, std::nullopt, 40.0});
    EXPECT_EQ(stepPath(scores, geometry, 0, 100),
              (std::vector<Polyline>{{{44, 58}, {44, 58}, {144, 58}, {144, 48}, {244, 48}}, {{444, 68}, {444, 68}, {544, 68}}}));
    EXPECT_EQ(bridgePath(scores, geometry, 0, 100), (std::vector<Polyline>{{{244, 48}, {444, 48}, {444, 68}}}));
    EXPECT_TRUE(bridgePath(values({std::nullopt, 1.0, 2.0}), geometry, 0, 100).empty());

    // The band: a lone day is its whole slot; a run goes along the highs and back along the lows.
    const std::vector<Day> days{withTemperatures(60, 40), withTemperatures(std::nullopt, 30), withTemperatures(70, 50),
                                withTemperatures(80, 60), Day{}};
    EXPECT_EQ(temperatureBandPath(days, geometry, 0, 100),
              (std::vector<Polyline>{{{44, 48}, {144, 48}, {144, 68}, {44, 68}},
                                     {{294, 38}, {394, 28}, {394, 48}, {294, 58}}}));

    // Hatching covers only the unread days (the day with a low but no high was read).
    const auto hatches = hatching(days, geometry, 108);
    ASSERT_EQ(hatches.size(), 1u);
    EXPECT_EQ(hatches[0].rect, (PlotRect{444, 8, 100, 100}));
    EXPECT_EQ(hatches[0].lines.front().first, (PlotPoint{344, 108}));
    EXPECT_EQ(hatches[0].lines.size(), 34u); // from 344 to 542 in steps of 6
}

TEST(TrendGeometry, ChangeLabelsClaimTheirPlacesNewestFirst)
{
    const PlotRect bounds{0, 0, 554, 150};
    // Two changes on neighbouring days, labels 40 wide, 8 high: with room for
    // the newer label beside its line the older goes left of its own.
    EXPECT_EQ(placeChangeLabels({{200, 40, 8}, {230, 40, 8}}, bounds, 0, 4),
              (std::vector<std::optional<PlotRect>>{PlotRect{156, 0, 40, 8}, PlotRect{234, 0, 40, 8}}));
    // Slots narrower than 8 pt: the newer line stands within 12 pt of the older
    // label's left place too, so the older change has no label.
    EXPECT_EQ(placeChangeLabels({{200, 40, 8}, {207, 40, 8}}, bounds, 0, 4),
              (std::vector<std::optional<PlotRect>>{std::nullopt, PlotRect{211, 0, 40, 8}}));
    // The newest change at the right edge: pushed back over its own line on
    // the right, so it stands at the left.
    EXPECT_EQ(placeChangeLabels({{540, 40, 8}}, bounds, 0, 4), (std::vector<std::optional<PlotRect>>{PlotRect{496, 0, 40, 8}}));
    // No room either side.
    EXPECT_EQ(placeChangeLabels({{20, 40, 8}}, PlotRect{0, 0, 50, 150}, 0, 4), (std::vector<std::optional<PlotRect>>{std::nullopt}));
    // Worse is more severe.
    EXPECT_TRUE(isWorse({3, Tier::healthy, Tier::warning}));
    EXPECT_FALSE(isWorse({3, Tier::watch, Tier::healthy}));
}

TEST(TrendGeometry, TextStaysInsideTheCanvas)
{
    const PlotRect bounds{0, 0, 100, 20};
    EXPECT_EQ(placeText({50, 10}, 0.5, 0.5, 20, 10, bounds), (PlotRect{40, 5, 20, 10}));
    EXPECT_EQ(placeText({2, 10}, 1, 0.5, 20, 10, bounds), (PlotRect{0, 5, 20, 10}));    // pushed right
    EXPECT_EQ(placeText({99, 0}, 0, 1, 20, 10, bounds), (PlotRect{80, 0, 20, 10}));    // pushed left and down
    EXPECT_EQ(placeText({50, 10}, 0.5, 0.5, 140, 10, bounds), (PlotRect{0, 5, 140, 10})); // wider: at the left edge
}

TEST(ForecastGeometry, WindowAndScale)
{
    // 2026.5 in an 808 × 250 canvas: the window runs from 2024 to 2038.
    const ForecastGeometry geometry{808, 250, 2026.5};
    EXPECT_EQ(geometry.plot(), (PlotRect{44, 12, 754, 212}));
    EXPECT_DOUBLE_EQ(geometry.firstYear(), 2024);
    EXPECT_DOUBLE_EQ(geometry.x(2024), 44);
    EXPECT_DOUBLE_EQ(geometry.x(2038), 798);
    EXPECT_DOUBLE_EQ(geometry.y(100), 12);
    EXPECT_DOUBLE_EQ(geometry.y(0), 224);
    // On 1 January the window moves on a year.
    EXPECT_DOUBLE_EQ((ForecastGeometry{808, 250, 2027.0}.firstYear()), 2025);
}

// Today's label keeps clear of the forecast's dashed middle line and of
// today's dot, whatever the life used and the forecast: under the dot by
// the plot's bottom where the line leaves room, else higher up.
TEST(ForecastGeometry, TodaysLabelKeepsClearOfTheForecastLine)
{
    const ForecastGeometry geometry{808, 250, 2026.5};
    const double width = 70, height = 13;
    const double nowX = geometry.x(geometry.now);
    // The Part's own place: its leading edge 6 right of today, its middle 10 above the bottom.
    const PlotRect first{nowX + 6, geometry.plot().height + 2 - height / 2, width, height};
    const auto crossed = [&](const PlotRect& label, double used, double middle) {
        const double x0 = nowX, y0 = geometry.y(used), x1 = geometry.x(geometry.now + middle), y1 = 12;
        const double length = std::hypot(x1 - x0, y1 - y0);
        for (double t = 0; t <= length; t += 0.5) {
            const double x = x0 + (x1 - x0) * t / length, y = y0 + (y1 - y0) * t / length;
            if (x > label.minX() - 2 && x < label.maxX() + 2 && y > label.minY() - 2 && y < label.maxY() + 2) return true;
        }
        return false;
    };
    EXPECT_TRUE(crossed(first, 3, 10)) << "3 % used, 10 years: the line runs through the label's first place";
    for (const double used : {0.0, 1.0, 3.0, 5.0, 8.0, 12.0, 50.0, 90.0, 100.0}) {
        for (const double middle : {0.3, 1.5, 4.0, 10.0, 40.0}) {
            const PlotRect label = geometry.nowLabel(width, height, used, middle);
            EXPECT_FALSE(crossed(label, used, middle)) << used << " % used, " << middle << " years";
            const double nearX = std::clamp(nowX, label.minX(), label.maxX());
            const double nearY = std::clamp(geometry.y(used), label.minY(), label.maxY());
            EXPECT_GT(std::hypot(nearX - nowX, nearY - geometry.y(used)), 4.5) << used << " % used: the label covers the dot";
        }
        EXPECT_EQ(geometry.nowLabel(width, height, used, std::nullopt), first) << used << " % used, no forecast";
    }
    EXPECT_EQ(geometry.nowLabel(width, height, 40, 10.0), first) << "the line leaves the first place clear";
}
