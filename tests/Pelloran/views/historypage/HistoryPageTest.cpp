/*
 * Feeds the history page with readings placed some hours or days before the samples' common
 * present, and checks its three facts, its charts and its table. Readings go in oldest first,
 * while the table lists them newest first. New readings reach an existing page through setInput,
 * which has to keep the chosen tab and the hovered day, and charts are fetched again after each
 * such call.
 */
#include "Pelloran/views/historypage/HistoryPage.h"
#include "Pelloran/views/historypage/TrendCharts.h"
#include "Pelloran/views/kit/PageTabBar.h"
#include "Pelloran/views/window/Leaving.h"
#include "Pelloran/views/window/RenderRun.h"
#include "TestSupport/TestSupport.h"
#include "Pelloran/rules/trends/TrendSamples.h"

#include <QtCore/QCoreApplication>

#include <gtest/gtest.h>

#include <algorithm>

using namespace Pelloran;
using namespace TrendSamples;

namespace {

// The temperature is the drive's current one, apart from those in the readings.
DriveSummary drive(std::optional<std::int64_t> temperature)
{
    DriveSummary summary;
    summary.id = "S4EWNX0R123456";
    summary.bsdName = "disk0";
    summary.name = "Macintosh HD";
    summary.kind = DriveSummary::Kind::internalSSD;
    summary.tier = Tier::healthy;
    summary.temperatureC = temperature;
    return summary;
}

// Fixed to UTC, so that the borders between days don't move with the time zone of the machine
// running the tests.
std::shared_ptr<const DriveKit::Calendar> calendar() { return std::make_shared<const DriveKit::ZonedCalendar>(utc); }

HistoryInput input(std::vector<Reading> rows, std::optional<std::int64_t> temperature = std::nullopt)
{
    return HistoryInput{drive(temperature), std::move(rows), 400, now};
}

} // namespace

TEST(HistoryPage, ADriveWithoutReadings)
{
    const TestSupport::ScopedLocale american("en_US");
    RenderRun::Scoped renderRun(true);
    // With no readings the hottest fact falls back on the drive's current temperature, here 44,
    // and shows a dash when that is missing too.
    for (const auto& [temperature, hottest] : std::vector<std::pair<std::optional<std::int64_t>, std::string>>{
             {std::nullopt, "—"}, {44, "44\u00A0\u00B0C"}}) {
        HistoryPage page(input({}, temperature), ColorScheme::dark, calendar());
        EXPECT_EQ(page.factValues(), (std::array<std::string, 3>{"Today", "0", hottest}));
        EXPECT_EQ(page.tab(), HistoryTab::trends); // a new page opens on Trends
        EXPECT_EQ(page.trendCharts(), nullptr);    // the two-day text instead
        page.selectTab(HistoryTab::readings);
        EXPECT_TRUE(page.tableRows().empty());
    }
}

TEST(HistoryPage, ChartsNeedReadingsFromTwoDays)
{
    const TestSupport::ScopedLocale american("en_US");
    RenderRun::Scoped renderRun(true);
    std::vector<Reading> oneDay;
    // Counting down puts the oldest reading first. All twelve fall on one UTC day, so the number
    // of readings alone does not bring the charts.
    for (int hour = 11; hour >= 0; --hour) oneDay.push_back(R(hoursAgo(hour)).temp(40).score(95));
    HistoryPage page(input(oneDay), ColorScheme::light, calendar());
    EXPECT_EQ(page.series().readDayCount(), 1u);
    EXPECT_EQ(page.trendCharts(), nullptr);

    // Goes in at the front to keep the rows oldest first.
    oneDay.insert(oneDay.begin(), R(daysAgo(3)).temp(38).score(96));
    page.setInput(input(oneDay));
    ASSERT_NE(page.trendCharts(), nullptr);
    // The series runs over calendar days: from three days ago to today makes 4, including the two
    // days between without a reading.
    EXPECT_EQ(page.trendCharts()->series().days.size(), 4u);
}

TEST(HistoryPage, TableShowsTheLatestTwelveNewestFirst)
{
    const TestSupport::ScopedLocale american("en_US");
    RenderRun::Scoped renderRun(true);
    std::vector<Reading> rows;
    // Each temperature tells its row's age: 13 hours ago is 43 °C, the one row past the limit of
    // twelve, so the table runs from 31 down to 42.
    for (int hour = 13; hour >= 1; --hour) rows.push_back(R(hoursAgo(hour), hour == 1 ? "no such tier" : "healthy").temp(30 + hour));
    HistoryPage page(input(rows), ColorScheme::dark, calendar());
    EXPECT_EQ(page.factValues()[1], "13"); // the fact counts every reading
    ASSERT_EQ(page.tableRows().size(), 12u);
    EXPECT_EQ(page.tableRows().front().status, "Limited"); // the newest, whose tier names none
    EXPECT_EQ(page.tableRows().front().temperature, "31\u00A0\u00B0C");
    EXPECT_EQ(page.tableRows().back().temperature, "42\u00A0\u00B0C");
}

TEST(HistoryPage, TheChosenTabStaysWhileReadingsComeIn)
{
    const TestSupport::ScopedLocale american("en_US");
    std::vector<Reading> rows{R(daysAgo(3)).temp(38), R(hoursAgo(2)).temp(41)};
    HistoryPage page(input(rows), ColorScheme::dark, calendar());
    page.resize(808, 900);
    page.show();
    QCoreApplication::processEvents();
    ASSERT_NE(page.trendCharts(), nullptr);
    page.trendCharts()->setHovered(1);

    // New readings on the same tab: the day under the pointer stays marked.
    rows.push_back(R(hoursAgo(1)).temp(43));
    // The charts may be built anew here, so the test asks the page for them again and keeps no
    // pointer.
    page.setInput(input(rows));
    ASSERT_NE(page.trendCharts(), nullptr);
    EXPECT_EQ(page.trendCharts()->hovered(), 1u);
    EXPECT_EQ(page.factValues()[2], "43\u00A0\u00B0C");

    // A click on Readings: the trends fold away while the table is in place at once.
    QWidget* trends = page.tabContent();
    page.selectTab(HistoryTab::readings);
    EXPECT_NE(page.tabContent(), trends);
    EXPECT_EQ(page.tabBar()->selection(), HistoryTab::readings);
    const auto children = page.findChildren<QWidget*>();
    EXPECT_TRUE(std::any_of(children.begin(), children.end(),
                            [](QWidget* child) { return dynamic_cast<Leaving*>(child) != nullptr; }))
        << "the old tab's picture folds away";
    // Arrives while the table is showing: the page must stay on Readings and list all four rows.
    rows.push_back(R(hoursAgo(0.5)).temp(39));
    page.setInput(input(rows));
    EXPECT_EQ(page.tab(), HistoryTab::readings);
    EXPECT_EQ(page.tableRows().size(), 4u);
}
