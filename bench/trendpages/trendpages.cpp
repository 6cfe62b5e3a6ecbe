// pelloran-trendpages-bench [runs]
//
// Builds and paints each page of one drive offscreen (the offscreen platform,
// device pixel ratio 2, 808 pt wide as in the main window) with 400 days ×
// 24 readings of the sample internal SSD, `runs` times (default 21), and
// prints the median time per page: from the store's readings to the last
// pixel, series and layout included. Both the wall time and the processor
// time of the process are given: on a machine shared with other work the
// wall time also counts the waits for a free core, the processor time only
// the page's own work. Then the memory the trend series and the forecast's
// points take while they are built, against the readings' own size.
//
// Goals: every page under 50 ms (median processor time; run on one core, as
// run.sh does, the wall time is the same on an idle machine); the series'
// memory under 2× the readings' own. Each line ends with its verdict, "met"
// or "NOT met"; the exit status is 1 when a goal is missed.
//
// Pages are rows of the table below: a page of another part of the window
// adds its row.

#include "DriveKit/writes/Calendar.h"
#include "Pelloran/views/forecastpage/ForecastPage.h"
#include "Pelloran/views/historypage/HistoryPage.h"
#include "Pelloran/rules/model/DriveSummary.h"
#include "Pelloran/rules/model/HistoryApplication.h"
#include "Pelloran/rules/trends/ForecastFigures.h"
#include "Pelloran/rules/trends/SampleHistory.h"
#include "Pelloran/rules/trends/TrendSeries.h"
#include "Pelloran/views/window/RenderRun.h"
#include "Support/Clock.h"

#include <QtCore/QCoreApplication>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtWidgets/QApplication>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <vector>

// ---- Heap accounting: live bytes and their peak, for the memory goal.

namespace {

std::atomic<std::size_t> liveBytes{0};
std::atomic<std::size_t> peakBytes{0};

void* counted(std::size_t size)
{
    // A header in front of each block remembers its size.
    void* block = std::malloc(size + alignof(std::max_align_t));
    if (!block) throw std::bad_alloc();
    *static_cast<std::size_t*>(block) = size;
    const std::size_t now = liveBytes.fetch_add(size) + size;
    std::size_t peak = peakBytes.load();
    while (now > peak && !peakBytes.compare_exchange_weak(peak, now)) {}
    return static_cast<char*>(block) + alignof(std::max_align_t);
}

void released(void* pointer) noexcept
{
    if (!pointer) return;
    void* block = static_cast<char*>(pointer) - alignof(std::max_align_t);
    liveBytes.fetch_sub(*static_cast<std::size_t*>(block));
    std::free(block);
}

} // namespace

void* operator new(std::size_t size) { return counted(size); }
void* operator new[](std::size_t size) { return counted(size); }
void operator delete(void* pointer) noexcept { released(pointer); }
void operator delete[](void* pointer) noexcept { released(pointer); }
void operator delete(void* pointer, std::size_t) noexcept { released(pointer); }
void operator delete[](void* pointer, std::size_t) noexcept { released(pointer); }

namespace {

using namespace Pelloran;
using Clock = std::chrono::steady_clock;

struct World {
    DriveSummary drive;
    std::vector<Reading> readings; // as the store keeps them
    Support::ManualClock clock;
    std::shared_ptr<const DriveKit::Calendar> calendar;
};

// One page of the table: builds it for the drive, as the main window's page factory does.
struct PageRow {
    const char* name;
    std::function<QWidget*(const World&, ColorScheme)> build;
};

const std::vector<PageRow>& pages()
{
    static const std::vector<PageRow> rows{
        {"history (trends)",
         [](const World& world, ColorScheme scheme) -> QWidget* {
             // The store hands each page a copy of the drive's readings.
             return new HistoryPage(HistoryInput{world.drive, world.readings, 400, world.clock.now()}, scheme, world.calendar);
         }},
        {"history (readings)",
         [](const World& world, ColorScheme scheme) -> QWidget* {
             auto* page = new HistoryPage(HistoryInput{world.drive, world.readings, 400, world.clock.now()}, scheme,
                                          world.calendar);
             page->selectTab(HistoryTab::readings);
             return page;
         }},
        {"forecast",
         [](const World& world, ColorScheme scheme) -> QWidget* {
             return new ForecastPage(ForecastInput{world.drive, world.readings, world.clock.now()}, scheme, world.calendar,
                                     world.clock);
         }},
    };
    return rows;
}

double processorMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

struct Timing {
    double wall = 0;
    double processor = 0;
};

// Builds, lays out and paints a page at device pixel ratio 2 into `image`,
// which stands for the window's backing store: made once, cleared for every
// drawing, and grown when a page needs more room.
Timing buildAndPaint(const PageRow& row, const World& world, ColorScheme scheme, QImage& image)
{
    const auto start = Clock::now();
    const double startProcessor = processorMilliseconds();
    std::unique_ptr<QWidget> page(row.build(world, scheme));
    page->resize(808, page->hasHeightForWidth() ? page->heightForWidth(808) : page->sizeHint().height());
    page->ensurePolished();
    if (image.width() < page->width() * 2 || image.height() < page->height() * 2) {
        image = QImage(page->size() * 2, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(2);
    }
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        page->render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
    }
    const Timing elapsed{std::chrono::duration<double, std::milli>(Clock::now() - start).count(),
                         processorMilliseconds() - startProcessor};
    if (image.isNull()) std::fprintf(stderr, "pelloran-trendpages-bench: %s drew nothing\n", row.name);
    return elapsed;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Peak heap bytes above the start while `work` runs.
std::size_t peakDuring(const std::function<void()>& work)
{
    const std::size_t before = liveBytes.load();
    peakBytes.store(before);
    work();
    return peakBytes.load() - before;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 21;
    QApplication application(argc, argv);
    RenderRun::setActive(); // final states at once, as a render run draws them

    World world{DriveSummary::previewSamples().front(), {}, Support::ManualClock(Support::SystemClock::shared().now()),
                std::make_shared<const DriveKit::ZonedCalendar>(DriveKit::ZonedCalendar::current())};
    // The figures the read pass gives a drive that reports its wear.
    world.drive.lifeUsed = 100 - world.drive.lifeLeft.value_or(100);
    world.drive.spare = 100;
    world.readings = SampleHistory::readings(world.drive, 400, world.clock.now(), *world.calendar, 24);
    if (auto forecast = lifeForecastFromHistory(world.drive, world.readings, world.clock.now())) world.drive.forecast = forecast;
    std::printf("bench/trendpages: %zu readings of one drive over 400 days, %d runs per page\n", world.readings.size(), runs);

    bool met = true;
    for (const PageRow& row : pages()) {
        for (const ColorScheme scheme : {ColorScheme::dark, ColorScheme::light}) {
            QImage backing;
            buildAndPaint(row, world, scheme, backing); // fonts, glyph caches, formatters and the backing store once
            std::vector<double> wall;
            std::vector<double> processor;
            for (int run = 0; run < runs; ++run) {
                const Timing timing = buildAndPaint(row, world, scheme, backing);
                wall.push_back(timing.wall);
                processor.push_back(timing.processor);
            }
            const double shown = median(processor);
            const bool pageMet = shown < 50;
            met = met && pageMet;
            std::printf("bench/trendpages: %-20s %-5s median %6.2f ms processor, %6.2f ms wall (goal < 50 ms): %s\n",
                        row.name, scheme == ColorScheme::dark ? "void" : "lab", shown, median(wall),
                        pageMet ? "met" : "NOT met");
        }
    }

    // The readings' own size: what a copy of them takes.
    std::size_t readingsBytes = 0;
    {
        std::vector<Reading> copy;
        readingsBytes = peakDuring([&] { copy = world.readings; });
    }
    std::size_t seriesBytes = 0;
    std::size_t seriesHeld = 0;
    {
        std::unique_ptr<TrendSeries> series;
        seriesBytes = peakDuring([&] {
            const std::size_t before = liveBytes.load();
            series = std::make_unique<TrendSeries>(world.readings, 400, world.clock.now(), *world.calendar);
            seriesHeld = liveBytes.load() - before;
        });
    }
    std::size_t pointsBytes = peakDuring([&] {
        (void)ForecastBasis::of(world.drive, world.readings, world.clock.now(), *world.calendar);
    });
    const double seriesRatio = static_cast<double>(seriesBytes) / static_cast<double>(readingsBytes);
    const double pointsRatio = static_cast<double>(pointsBytes) / static_cast<double>(readingsBytes);
    const auto verdict = [](bool goalMet) { return goalMet ? "met" : "NOT met"; };
    std::printf("bench/trendpages: readings %.2f MB; trend series %.2f MB at its peak (%.2fx, goal < 2x): %s, %.3f MB held\n",
                static_cast<double>(readingsBytes) / 1e6, static_cast<double>(seriesBytes) / 1e6, seriesRatio,
                verdict(seriesRatio < 2), static_cast<double>(seriesHeld) / 1e6);
    std::printf("bench/trendpages: forecast basis and points %.2f MB at its peak (%.2fx, goal < 2x): %s\n",
                static_cast<double>(pointsBytes) / 1e6, pointsRatio, verdict(pointsRatio < 2));
    met = met && seriesRatio < 2 && pointsRatio < 2;
    return met ? 0 : 1;
}
