/*
 * Renders the history page, tab by tab, and the forecast page from sample readings of three
 * lengths in both colour schemes, and keeps the pictures as PNG files. Readings give the drive its
 * forecast, the drive and readings build a page, and render() lays that page out on a backdrop and
 * returns the image that save() writes and inked() samples. Positions are found by mapping widgets
 * to the backdrop, so render() has to run before any area is measured. Areas are in widget units,
 * while the image has two pixels to a unit.
 */
#include "Pelloran/views/forecastpage/ForecastChart.h"
#include "Pelloran/views/forecastpage/ForecastPage.h"
#include "Pelloran/views/historypage/HistoryPage.h"
#include "Pelloran/views/historypage/TrendChart.h"
#include "Pelloran/views/historypage/TrendCharts.h"
#include "Pelloran/views/kit/TextBlock.h"
#include "Pelloran/rules/model/HistoryApplication.h"
#include "Pelloran/rules/trends/SampleHistory.h"
#include "Pelloran/views/window/RenderRun.h"
#include "Support/Clock.h"
#include "TestSupport/TestSupport.h"
#include "Pelloran/RenderChecks.h"
#include "Pelloran/rules/trends/TrendSamples.h"

#include <QtCore/QCoreApplication>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtWidgets/QApplication>

#include <gtest/gtest.h>

#include <filesystem>

using namespace Pelloran;
using namespace TrendSamples;

namespace {

std::filesystem::path renderFolder()
{
    const auto folder = std::filesystem::current_path() / "renders";
    // A folder left by an earlier run is no error here; a folder that can't be created throws.
    std::filesystem::create_directories(folder);
    return folder;
}

// Lays the page out at the page area's width on the window's colour, as tall
// as it asks to be, and draws it at device pixel ratio 2.
QImage render(QWidget& page, ColorScheme scheme, QWidget& backdrop)
{
    backdrop.setAutoFillBackground(true);
    QPalette colours = backdrop.palette();
    colours.setColor(QPalette::Window, Palette(scheme).window);
    backdrop.setPalette(colours);
    // The backdrop owns the page from here and deletes it at the end of the caller's scope. This
    // comes before show(), since a child added to a visible parent stays hidden.
    page.setParent(&backdrop);
    page.move(40, 30);
    page.resize(808, page.hasHeightForWidth() ? page.heightForWidth(808) : page.sizeHint().height());
    // 888 leaves 40 on either side of the 808 wide page; the 70 is 30 above it and 40 below.
    backdrop.resize(888, page.height() + 70);
    backdrop.show();
    QCoreApplication::processEvents();
    // Drawn as it looks at rest: no keyboard focus ring on the tab bar.
    if (QWidget* focused = QApplication::focusWidget()) focused->clearFocus();
    // Lets the repaint after the lost focus happen before the picture is taken.
    QCoreApplication::processEvents();
    QImage image(backdrop.size() * 2, QImage::Format_ARGB32_Premultiplied);
    // Set before the painter opens, so that it draws in widget units onto twice as many pixels.
    image.setDevicePixelRatio(2);
    image.fill(Palette(scheme).window);
    QPainter painter(&image);
    backdrop.render(&painter, QPoint(), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
    return image;
}

// How many points of a row of the image differ from the window's colour.
int inked(const QImage& image, const QRect& area, ColorScheme scheme)
{
    const QColor window = Palette(scheme).window;
    int count = 0;
    // Samples every second point across and down: an area 100 wide and 16 high gives 50 × 8 = 400
    // samples. The area must lie inside the image, as a pixel outside it has an invalid colour and
    // would count as ink.
    for (int y = area.top(); y < area.bottom(); y += 2) {
        for (int x = area.left(); x < area.right(); x += 2) count += image.pixelColor(2 * x, 2 * y) != window ? 1 : 0;
    }
    return count;
}

void save(const QImage& image, const std::string& name)
{
    // A failed ASSERT returns from this helper alone, so the test goes on to its other checks.
    ASSERT_TRUE(image.save(QString::fromStdString((renderFolder() / (name + ".png")).string()))) << name;
}

} // namespace

TEST(HistoryAndForecastRenders, OneThirtyAndFourHundredDaysInBothThemes)
{
    const TestSupport::ScopedLocale american("en_US");
    RenderRun::Scoped renderRun(true);
    Support::ManualClock clock(now);
    const auto calendar = std::make_shared<const DriveKit::ZonedCalendar>(utc);
    // The sample internal SSD with the figures the read pass gives a drive that reports its wear.
    DriveSummary sample = DriveSummary::previewSamples().front();
    // A sample without a figure for life left counts as unworn: 100 - 100 = 0 used.
    sample.lifeUsed = 100 - sample.lifeLeft.value_or(100);
    sample.spare = 100;
    for (const std::int64_t days : {1, 30, 400}) {
        const auto readings = SampleHistory::readings(sample, days, now, utc);
        // The drive as the store shows it: its forecast from its own history where that gives one.
        DriveSummary drive = sample;
        if (auto fromHistory = lifeForecastFromHistory(drive, readings, now)) drive.forecast = fromHistory;
        for (const ColorScheme scheme : {ColorScheme::dark, ColorScheme::light}) {
            const std::string theme = scheme == ColorScheme::dark ? "void" : "lab";
            const std::string suffix = std::to_string(days) + "-days-" + theme;

            for (const HistoryTab tab : allHistoryTabs) {
                QWidget backdrop;
                auto* page = new HistoryPage(HistoryInput{drive, readings, 400, now}, scheme, calendar);
                page->selectTab(tab);
                const std::string name = "history-" + std::string(rawValue(tab)) + "-" + suffix;
                const QImage image = render(*page, scheme, backdrop);
                save(image, name);
                RenderChecks::expectWhole(*page, name);
                EXPECT_EQ(page->series().days.size(), static_cast<std::size_t>(days)) << name;
                // mapTo() needs the backdrop as an ancestor, which it is only once render() has
                // run.
                const QRect content(page->tabContent()->mapTo(&backdrop, QPoint(0, 0)), page->tabContent()->size());
                EXPECT_GT(inked(image, content, scheme), 20) << name << ": the tab's content is drawn";
                if (tab != HistoryTab::trends) continue;
                if (days == 1) {
                    EXPECT_EQ(page->trendCharts(), nullptr) << name << ": one day shows the two-day text";
                    continue;
                }
                ASSERT_NE(page->trendCharts(), nullptr) << name;
                for (const auto chart : TrendText::allCharts) ASSERT_NE(page->trendCharts()->chart(chart), nullptr) << name;
                // The score chart's top space holds the status change labels when the status changed.
                TrendChart* score = page->trendCharts()->chart(TrendText::Chart::score);
                // The strip starts 44 in from the chart's left edge and covers its top 16 units.
                const QRect labels(score->mapTo(&backdrop, QPoint(44, 0)), QSize(score->width() - 44, 16));
                if (!page->series().tierChanges().empty()) {
                    EXPECT_GT(inked(image, labels, scheme), 10) << name;
                }
            }

            for (const double writeLess : {0.0, 0.35}) {
                // The what-if picture is made for 400 days alone; the shorter histories are drawn
                // at 0.
                if (writeLess > 0 && days != 400) continue;
                QWidget backdrop;
                auto* page = new ForecastPage(ForecastInput{drive, readings, now}, scheme, calendar, clock);
                page->setWriteLess(writeLess);
                const std::string name = "forecast-" + suffix + (writeLess > 0 ? "-what-if" : "");
                const QImage image = render(*page, scheme, backdrop);
                save(image, name);
                RenderChecks::expectWhole(*page, name);
                const bool recorded = days >= 2;
                // A single day must give no points, even with history enabled.
                EXPECT_EQ(page->basis().points.has_value(), recorded && page->basis().historyEnabled) << name;
                ForecastChart* chart = page->chart();
                EXPECT_EQ(chart->height(), 250) << name;
                // Leaves out 44 at the left, 12 at the top, 10 at the right and 250 - 12 - 212 =
                // 26 at the bottom, so ink in those margins can't pass for a drawn chart.
                const QRect plot(chart->mapTo(&backdrop, QPoint(44, 12)), QSize(chart->width() - 54, 212));
                EXPECT_GT(inked(image, plot, scheme), 100) << name << ": the chart is drawn";
            }
        }
    }
}
