/*
 * Checks the trend charts and the daily bars at three levels: static functions for sizes and
 * labels, widgets driven through pointerAt, and pixels of the painted result. Readings become a
 * series through one helper that uses the samples' present and UTC, so dates and day counts come
 * out the same on every machine. Passing a position to pointerAt marks a day and the readouts
 * follow it; passing nullopt stands for the pointer leaving and brings back the latest value or
 * the peak.
 */
#include "Pelloran/views/historypage/DailyBars.h"
#include "Pelloran/views/historypage/TrendChart.h"
#include "Pelloran/views/historypage/TrendCharts.h"
#include "Pelloran/RenderChecks.h"
#include "TestSupport/TestSupport.h"
#include "Pelloran/rules/trends/TrendSamples.h"

#include <QtCore/QCoreApplication>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtWidgets/QLayout>

#include <gtest/gtest.h>

#include <filesystem>

using namespace Pelloran;
using namespace TrendSamples;
using TrendText::Chart;

namespace {

// Shared and constant, as the panel takes it; the panel's charts are then checked against this
// same series.
std::shared_ptr<const TrendSeries> series(const std::vector<Reading>& readings)
{
    return std::make_shared<const TrendSeries>(readings, 400, now, utc);
}

// Paints one chart straight onto an image, without a widget. Size, background and palette are the
// same on each call, so two results can be compared as whole images and differ just where the
// series, the chart or the hovered day makes them.
QImage draw(Chart chart, const TrendSeries& shown, std::optional<std::size_t> hovered)
{
    QImage image(QSize(600, 150) * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    TrendChart::paint(painter, QSizeF(600, TrendLayout::of(chart).height), chart, shown, hovered, Palette(ColorScheme::dark));
    return image;
}

} // namespace

TEST(TrendCharts, BlocksFollowWhatTheSeriesHolds)
{
    const TestSupport::ScopedLocale american("en_US");
    struct Case {
        const char* name;
        std::vector<Reading> readings;
        std::array<bool, 3> charts; // temperature, score, life
    };
    // The third case has a status but no score and still expects the score chart, so a known
    // status is enough for it. Likewise spare capacity alone is enough for the life chart.
    const std::vector<Case> cases{
        {"readings without health data", {R(daysAgo(2), "limited"), R(hoursAgo(1), "limited")}, {false, false, false}},
        {"temperatures only", {R(daysAgo(2), "limited").temp(30), R(hoursAgo(1), "limited").temp(35)}, {true, false, false}},
        {"a status without any score", {R(daysAgo(2)), R(hoursAgo(1), "watch")}, {false, true, false}},
        {"spare without life used", {R(daysAgo(2), "limited").spare(100), R(hoursAgo(1), "limited").spare(99)},
         {false, false, true}},
    };
    for (const auto& c : cases) {
        TrendCharts panel(series(c.readings), Palette(ColorScheme::dark));
        bool any = false;
        for (const Chart chart : TrendText::allCharts) {
            // The enum's value is the index, so the three flags must stay in the order
            // temperature, score, life.
            const bool expected = c.charts[static_cast<std::size_t>(chart)];
            any = any || expected;
            EXPECT_EQ(TrendCharts::hasData(panel.series(), chart), expected) << c.name;
            EXPECT_EQ(panel.chart(chart) != nullptr, expected) << c.name;
            if (!expected) {
                // Asking for the readout of a chart that was not built has to give an empty text
                // rather than fail.
                EXPECT_EQ(panel.readout(chart), "") << c.name << ": no readout without data";
            }
        }
        // The axis belongs to the charts together: one chart is enough to bring it, and with none
        // it has to be absent.
        EXPECT_EQ(panel.dates() != nullptr, any) << c.name << ": the date axis only under charts";
    }
}

TEST(TrendCharts, OneHoveredDayForAllThree)
{
    const TestSupport::ScopedLocale american("en_US");
    std::vector<Reading> readings;
    for (int day = 9; day >= 0; --day) {
        // Temperature and score both carry the day's age, so a readout tells which day it came
        // from: today reads 30 and 90, nine days ago 39 and 99.
        readings.push_back(R(daysAgo(day) - std::chrono::hours(1)).temp(30 + day).score(90 + day).lifeLeft(97).spare(100));
    }
    TrendCharts panel(series(readings), Palette(ColorScheme::light));
    panel.resize(700, panel.sizeHint().height());
    EXPECT_EQ(panel.readout(Chart::score), "Latest 90 · Healthy");

    // The pointer over the life chart's third slot.
    TrendChart* life = panel.chart(Chart::life);
    // Worked out for the same size and the same ten days as the chart itself, so that the position
    // falls in the intended slot.
    const TrendGeometry geometry = TrendChart::geometry(Chart::life, QSizeF(life->size()), 10);
    // Slot 2, counted from 0 at the oldest day, is seven days ago, hence 37 °C and a score of 97
    // in the readouts below.
    life->pointerAt(geometry.x(2));
    EXPECT_EQ(panel.hovered(), 2u);
    for (const Chart chart : TrendText::allCharts) EXPECT_EQ(panel.chart(chart)->hovered(), 2u);
    EXPECT_EQ(panel.readout(Chart::temperature), "Thu, Oct 3 · 37\u00A0\u00B0C");
    EXPECT_EQ(panel.readout(Chart::score), "Thu, Oct 3 · 97 · Healthy");
    // The label margin picks the first day, past the plot the last.
    panel.chart(Chart::score)->pointerAt(3);
    // Positions outside the plot are held to its first or last day instead of clearing the mark;
    // clearing takes nullopt.
    EXPECT_EQ(panel.hovered(), 0u);
    panel.chart(Chart::temperature)->pointerAt(5000);
    EXPECT_EQ(panel.hovered(), 9u);
    // Leaving: back to the latest values.
    panel.chart(Chart::temperature)->pointerAt(std::nullopt);
    EXPECT_EQ(panel.hovered(), std::nullopt);
    EXPECT_EQ(panel.readout(Chart::score), "Latest 90 · Healthy");
}

// A chart's title row reads in the layout's direction: its name at the
// leading edge, the readout line at the trailing one (in Arabic the name at
// the right, the readout at the left), as every other row of the window.
TEST(TrendCharts, TitleRowsStartAtTheLeadingEdge)
{
    const TestSupport::ScopedLocale american("en_US");
    std::vector<Reading> readings;
    for (int day = 9; day >= 0; --day) {
        readings.push_back(R(daysAgo(day) - std::chrono::hours(1)).temp(30 + day).score(90 + day).lifeLeft(97).spare(100));
    }
    // The name and legend in blue, the readout in red, so each part can be found in the picture.
    Palette palette(ColorScheme::light);
    // Pure blue and pure red share no channel, which lets the pixel loop below tell the two parts
    // of the row apart.
    palette.ink = palette.ink3 = QColor(0, 0, 255);
    palette.ink2 = QColor(255, 0, 0);
    for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        const RenderChecks::ScopedLayoutDirection scoped(direction);
        TrendCharts panel(series(readings), palette);
        panel.resize(700, panel.sizeHint().height());
        // The panel is never shown, so its layout has not run yet. Without this the title rows
        // would have no proper size to render.
        panel.layout()->activate();
        const auto rows = panel.findChildren<QWidget*>("chartTitle");
        ASSERT_EQ(rows.size(), 3) << direction;
        for (QWidget* row : rows) {
            QImage image(row->size(), QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::white);
            row->render(&image);
            // The columns holding blue ink (name and legend) and red ink (readout).
            int blueLeft = image.width(), blueRight = -1, redLeft = image.width(), redRight = -1;
            for (int y = 0; y < image.height(); ++y) {
                for (int x = 0; x < image.width(); ++x) {
                    const QColor pixel = image.pixelColor(x, y);
                    // White and grey have equal red and blue and give 0, so the background never
                    // counts. The margin of 80 also drops the faintest edges of smoothed letters.
                    if (pixel.blue() - pixel.red() > 80) {
                        blueLeft = std::min(blueLeft, x);
                        blueRight = std::max(blueRight, x);
                    } else if (pixel.red() - pixel.blue() > 80) {
                        redLeft = std::min(redLeft, x);
                        redRight = std::max(redRight, x);
                    }
                }
            }
            const std::string what = row->accessibleName().toStdString();
            // The right ends start at -1, so a value of 0 or more proves that ink of this colour
            // was found before its position is judged.
            ASSERT_GE(blueRight, 0) << what;
            ASSERT_GE(redRight, 0) << what;
            if (direction == Qt::RightToLeft) {
                EXPECT_GT(blueRight, image.width() - 8) << what << ": the name at the right";
                EXPECT_LT(redLeft, 8) << what << ": the readout at the left";
                // Beyond reaching their own edges, the two parts must not overlap in any column.
                EXPECT_LT(redRight, blueLeft) << what;
            } else {
                EXPECT_LT(blueLeft, 8) << what << ": the name at the left";
                EXPECT_GT(redRight, image.width() - 8) << what << ": the readout at the right";
                EXPECT_LT(blueRight, redLeft) << what;
            }
        }
    }
}

// A series can become shorter while an old index is still held. Three days have the indices 0 to
// 2, so 7 has to paint exactly what no hovered day paints.
TEST(TrendChart, AHoveredDayLeftOverFromALongerSeriesDrawsNothing)
{
    const TrendSeries three({R(daysAgo(2)).temp(30).score(90), R(hoursAgo(1)).temp(40).score(80)}, 400, now, utc);
    for (const Chart chart : TrendText::allCharts) {
        EXPECT_EQ(draw(chart, three, 7), draw(chart, three, std::nullopt)) << static_cast<int>(chart);
        // The counterpart to the line above: an index inside the series must change the picture,
        // otherwise the first comparison would pass for a chart that never marks a day. Day 1 is
        // the one between the two readings, so a day without a reading is marked as well.
        EXPECT_NE(draw(chart, three, 1), draw(chart, three, std::nullopt)) << static_cast<int>(chart);
    }
}

TEST(TrendChart, GridLabelsCarryTheUnitOnTheTopLineOnly)
{
    const TestSupport::ScopedLocale american("en_US");
    EXPECT_EQ(TrendChart::tickLabel(Chart::temperature, 40, false), "40");
    EXPECT_EQ(TrendChart::tickLabel(Chart::temperature, 60, true), "60\u00A0\u00B0C");
    EXPECT_EQ(TrendChart::tickLabel(Chart::life, 100, true), "100%");
    // A score has no unit, so its top line is a bare number like the others.
    EXPECT_EQ(TrendChart::tickLabel(Chart::score, 100, true), "100");
}

// The first part checks the arithmetic alone; the second checks that the widget's readout follows
// the pointer and returns to the peak.
TEST(DailyBars, BarsPeakAndPointer)
{
    const TestSupport::ScopedLocale american("en_US");
    const auto day = [](int daysBack, std::uint64_t bytes) { return DailySeries::Day{utc.startOfDay(daysAgo(daysBack)), bytes}; };
    EXPECT_EQ(DailyBars::peak({day(1, 5), day(0, 12)}), 12u);
    EXPECT_DOUBLE_EQ(DailyBars::barWidth(300, 1), 300);     // one day: the whole width
    EXPECT_DOUBLE_EQ(DailyBars::barWidth(298, 3), 98.0);    // (298 − 2 × 2) / 3: 2 pt apart
    // Sharing the width would give (300 − 399 × 2) / 400, which is below zero, so the smallest
    // width of 2 applies.
    EXPECT_DOUBLE_EQ(DailyBars::barWidth(300, 400), 2.0);   // too many: 2 pt each, past the edge
    EXPECT_DOUBLE_EQ(DailyBars::barHeight(0, 12), 1);       // an empty day is still a bar
    // The highest day fills the full 120 points and other days are scaled against it.
    EXPECT_DOUBLE_EQ(DailyBars::barHeight(12, 12), 120);
    EXPECT_DOUBLE_EQ(DailyBars::barHeight(0, 0), 1);        // nothing written on any day: every bar 1 pt
    // Half the bar's width, but at most 4: a bar of 10 would give 5 and is held to 4, a bar of 5
    // gives 2.5.
    EXPECT_DOUBLE_EQ(DailyBars::cornerRadius(10), 4);
    EXPECT_DOUBLE_EQ(DailyBars::cornerRadius(5), 2.5);
    // Bars of 98 with gaps of 2 repeat every 100 points, so 99 / 100 falls to bar 0, 100 / 100 to
    // bar 1, and 900 / 100 = 9 is held to the last index, 2.
    EXPECT_EQ(DailyBars::barAt(99, 298, 3), 0u);  // in the gap after the first bar: that bar
    EXPECT_EQ(DailyBars::barAt(100, 298, 3), 1u); // the second bar starts at 98 + 2
    EXPECT_EQ(DailyBars::barAt(900, 298, 3), 2u); // past the last bar: the last day

    DailyBars bars({day(2, 4'000'000'000), day(1, 0), day(0, 12'400'000'000)}, Palette(ColorScheme::dark));
    bars.resize(300, bars.height());
    EXPECT_EQ(bars.readoutLabel(), "Peak");
    EXPECT_EQ(bars.readoutAmount(), "12.4\u00A0GB");
    EXPECT_EQ(bars.accessibleName().toStdString(), "3 days, peak 12.4\u00A0GB");
    const QRectF area = bars.barArea();
    // Ten points into the first of three bars, each close to 98 points wide, so the oldest day is
    // marked and its 4 GB replace the peak of 12.4 GB.
    bars.pointerAt(QPointF(area.x() + 10, area.center().y()));
    EXPECT_EQ(bars.hovered(), 0u);
    EXPECT_EQ(bars.readoutAmount(), "4\u00A0GB");
    bars.pointerAt(std::nullopt);
    EXPECT_EQ(bars.readoutLabel(), "Peak");
}

// Days on which nothing was written: the readout and its spoken label say
// what the highest day wrote, 0 bytes, in every language; the scale's
// divisor is no amount of the chart's.
TEST(DailyBars, NothingWrittenReadsAsZeroBytes)
{
    const auto day = [](int daysBack, std::uint64_t bytes) { return DailySeries::Day{utc.startOfDay(daysAgo(daysBack)), bytes}; };
    struct Case {
        const char* locale;
        const char* zero;
        const char* spoken;
    };
    // The Arabic amount is expected between U+2067 and U+2069, a right-to-left isolate that keeps
    // its figure and unit together inside the spoken sentence.
    for (const auto& each : {Case{"en_US", "0\u00A0bytes", "5 days, peak 0\u00A0bytes"},
                             Case{"de_DE", "0\u00A0Byte", "5 Tage, Spitze 0\u00A0Byte"}, 
                             Case{"ar", "\u2067\u0660\u00A0بايت\u2069", "\u0665 أيام، الذروة \u2067\u0660\u00A0بايت\u2069"}}) {
        SCOPED_TRACE(each.locale);
        const TestSupport::ScopedLocale locale(each.locale);
        std::vector<DailySeries::Day> days;
        for (int back = 4; back >= 0; --back) days.push_back(day(back, 0));
        // The peak has to stay a true 0 even though a bar's height can't be divided by it, since
        // the readout shows this value.
        EXPECT_EQ(DailyBars::peak(days), 0u);
        DailyBars bars(days, Palette(ColorScheme::light));
        bars.resize(300, bars.height());
        EXPECT_EQ(bars.readoutAmount(), each.zero);
        EXPECT_EQ(bars.readoutAmount(), DailyBars::amount(0));
        EXPECT_EQ(bars.accessibleName().toStdString(), each.spoken);
        const QRectF area = bars.barArea();
        // One point in from the left edge is on the first bar: the pointer is taken by its column,
        // so a bar 1 point high can still be hovered at mid height.
        bars.pointerAt(QPointF(area.x() + 1, area.center().y()));
        EXPECT_EQ(bars.readoutAmount(), each.zero) << "the hovered day the same";
    }
}

// Samples single pixels of the painted bars, so the drawing has to agree with the positions worked
// out from barArea and barWidth.
TEST(DailyBars, DrawsTheHoveredBarInFullInkAndTheOthersFaint)
{
    const TestSupport::ScopedLocale american("en_US");
    std::vector<DailySeries::Day> days;
    for (int back = 13; back >= 0; --back) {
        // The amounts repeat every five days from 0 to 12 GB. Index 1 is 12 days back, 12 % 5 = 2,
        // so 6 GB; index 2 gives 3 GB, and index 13, today, gives 0.
        days.push_back({utc.startOfDay(daysAgo(back)), static_cast<std::uint64_t>((back % 5) * 3'000'000'000ull)});
    }
    const auto folder = std::filesystem::current_path() / "renders";
    // Saving an image doesn't create folders, so this has to come first.
    std::filesystem::create_directories(folder);
    for (const ColorScheme scheme : {ColorScheme::dark, ColorScheme::light}) {
        const Palette palette(scheme);
        DailyBars bars(days, palette);
        bars.resize(400, bars.height());
        const QRectF area = bars.barArea();
        const double width = DailyBars::barWidth(area.width(), days.size());
        // The middle of a bar, with the same 2 points between bars that barWidth leaves; a change
        // of that gap has to be made here too.
        const auto middleOf = [&](std::size_t index) { return area.x() + static_cast<double>(index) * (width + 2) + width / 2; };
        bars.pointerAt(QPointF(middleOf(1), area.center().y()));
        ASSERT_EQ(bars.hovered(), 1u);

        QImage image(bars.size() * 2, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(2);
        // Filled with the window's colour so that the places without a bar can be compared with it
        // exactly.
        image.fill(palette.window);
        {
            // The inner block ends the painter before the image is saved and its pixels are read.
            QPainter painter(&image);
            bars.render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
        }
        const std::string theme = scheme == ColorScheme::dark ? "void" : "lab";
        ASSERT_TRUE(image.save(QString::fromStdString((folder / ("daily-bars-" + theme + ".png")).string())));

        // Just above the baseline: day 1 (hovered, 6 GB), day 2 (3 GB) and day 13 (0 bytes, a 1-pt bar).
        const auto at = [&](double x) { return image.pixelColor(static_cast<int>(2 * x), static_cast<int>(2 * (area.bottom() - 3))); };
        EXPECT_EQ(at(middleOf(1)).rgb(), palette.ink.rgb()) << theme;
        const QColor faint = at(middleOf(2));
        // The faint ink is checked from both sides, since a bar in full ink and a bar not drawn at
        // all would each be wrong.
        EXPECT_NE(faint.rgb(), palette.ink.rgb()) << theme;
        EXPECT_NE(faint.rgb(), palette.window.rgb()) << theme;
        EXPECT_EQ(at(middleOf(13)).rgb(), palette.window.rgb()) << theme << ": an empty day's bar is 1 pt high";
        // Half a width plus 1 from the middle of bar 1 is the centre of the 2-point gap, so
        // neither neighbour's edge touches the sample.
        EXPECT_EQ(at(middleOf(1) + width / 2 + 1).rgb(), palette.window.rgb()) << theme << ": 2 pt between bars";
    }
}
