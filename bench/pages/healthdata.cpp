// Builds and paints each page of one drive off screen, the way the main
// window shows it: the application's page factory over a drive store that
// holds 400 days of hourly readings of the drive, the page laid out at the
// page area's width and painted into an image at device pixel ratio 2.
// Prints the median time per page.
//
//   pelloran-healthdata-pages-bench [runs [page]]   (QT_QPA_PLATFORM=offscreen; healthdata.sh sets it)
//
// Both the wall time and the main thread's processor time are measured; the
// goal is judged on the processor time, the page's own work, which a machine
// busy with other programs does not inflate. Each page's line ends with its
// verdict, "met" or "NOT met", and the exit status is 1 when a page misses
// the goal. With a page name, only the pages whose name begins with it are
// measured.
//
// The pages are a table: a page that joins the application gets a row.
#include "Pelloran/programs/app/AppPages.h"
#include "Pelloran/rules/healthdata/HealthDataTab.h"
#include "Pelloran/views/kit/Palette.h"
#include "Pelloran/rules/model/Reading.h"
#include "Pelloran/state/shell/Prefs.h"
#include "Pelloran/state/store/DriveStore.h"
#include "Pelloran/views/window/MainWindow.h"
#include "Pelloran/views/window/RenderRun.h"
#include "Platform/defaults/UserDefaults.h"
#include "Platform/login/RecordingLoginItem.h"

#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtWidgets/QApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

using namespace Pelloran;

namespace {

constexpr double goalMilliseconds = 50;
constexpr int days = 400;

// One page to measure: the main window's page, and for a page with tabs the
// tab it opens on (kept where the page keeps its last tab).
struct PageCase {
    const char* name;
    Page page;
    std::optional<HealthDataTab> tab;
};

const PageCase pages[] = {
    {"overview", Page::overview, std::nullopt},
    {"health data: summary", Page::healthData, HealthDataTab::summary},
    {"health data: indicators", Page::healthData, HealthDataTab::indicators},
    {"health data: health log", Page::healthData, HealthDataTab::log},
};

// A believable history: a reading an hour, slowly wearing.
std::vector<Reading> history(const DriveSummary& drive, Support::Date now)
{
    std::vector<Reading> readings;
    const int hours = days * 24;
    readings.reserve(static_cast<std::size_t>(hours));
    for (int hour = 0; hour < hours; ++hour) {
        Reading reading;
        reading.driveID = drive.id;
        reading.date = now - std::chrono::hours(hours - hour);
        reading.tier = "healthy";
        reading.score = 98 - hour / 4800;
        reading.lifeLeft = 98 - hour / 4800;
        reading.temperatureC = 34 + hour % 13;
        reading.writtenBytes = 30'000'000'000'000ull + 2'000'000'000ull * static_cast<std::uint64_t>(hour);
        reading.spare = 100;
        reading.dataErrors = 0;
        readings.push_back(std::move(reading));
    }
    return readings;
}

class InlineWork final : public BackgroundWork {
public:
    void run(std::function<void()> job) override { job(); }
};

// The processor time this thread has used, in milliseconds.
double threadMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1e6;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

} // namespace

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 25;
    const std::string only = argc > 2 ? argv[2] : "";
    // Everything the pages might write stays in a folder of its own.
    char folderTemplate[] = "/tmp/pelloran-healthdata-pages-bench-XXXXXX";
    const char* folder = mkdtemp(folderTemplate);
    if (!folder) {
        std::perror("pelloran-healthdata-pages-bench: mkdtemp");
        return 2;
    }
    setenv("PELLORAN_HOME", folder, 1);
    QApplication application(argc, argv);
    // Pages drawn off screen show their final state, as a render run draws them.
    RenderRun::setActive();

    Support::ManualClock clock(Support::dateFromUnixSeconds(1'781'000'000));
    DrainedQueue queue;
    InlineWork background;
    Platform::UserDefaults defaults(std::nullopt, clock);
    Platform::RecordingLoginItem loginItem;
    Prefs prefs(defaults, loginItem);
    DriveStore::Environment environment;
    environment.clock = &clock;
    environment.scheduler = &clock;
    environment.queue = &queue;
    environment.background = &background;
    environment.prefs = &prefs;
    environment.defaults = &defaults;
    environment.readingsFile = std::filesystem::path(folder) / "readings.json";

    const DriveSummary drive = DriveSummary::previewSamples().front();
    auto store = DriveStore::sample(environment, {drive});
    store->setReadings(history(drive, clock.now()));
    queue.drain();

    const ColorScheme scheme = ColorScheme::dark;
    AppPageServices services{*store, prefs, clock, environment.readingsFile, [scheme] { return scheme; },
                             [](Page) {}, nullptr, nullptr, {}, nullptr, nullptr, nullptr, {}};
    services.systemHasUSBHandOver = true;
    auto factory = appPageFactory(services);
    const int width = MainWindow::pageAreaWidth - 2 * MainWindow::pageSide;

    std::printf("bench/pages: %s, %zu hourly readings (%d days), %d runs per page\n", drive.name.c_str(),
                store->readings().size(), days, runs);
    bool met = true;
    for (const PageCase& page : pages) {
        if (std::string(page.name).rfind(only, 0) != 0) continue;
        if (page.tab) defaults.set(healthDataTabKey, std::string(rawValue(*page.tab)));
        std::vector<double> wall;
        std::vector<double> processor;
        for (int run = -1; run < runs; ++run) {
            const auto start = std::chrono::steady_clock::now();
            const double startProcessor = threadMilliseconds();
            QWidget holder;
            QWidget* view = factory(page.page, drive, &holder);
            if (!view) {
                std::printf("bench/pages: %s: the factory builds no page\n", page.name);
                return 1;
            }
            const int height = view->hasHeightForWidth() ? view->heightForWidth(width) : view->sizeHint().height();
            view->resize(width, height);
            QImage image(view->size() * 2, QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(2);
            image.fill(Palette(scheme).window);
            view->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
            const double usedProcessor = threadMilliseconds() - startProcessor;
            const auto end = std::chrono::steady_clock::now();
            // The first run warms caches (fonts, glyphs) and is not counted.
            if (run < 0) continue;
            wall.push_back(std::chrono::duration<double, std::milli>(end - start).count());
            processor.push_back(usedProcessor);
        }
        const double shown = median(processor);
        const bool pageMet = shown < goalMilliseconds;
        met = met && pageMet;
        std::printf("bench/pages: %-26s median %6.1f ms processor, %6.1f ms wall (goal < %.0f ms): %s\n", page.name, shown,
                    median(wall), goalMilliseconds, pageMet ? "met" : "NOT met");
    }
    std::filesystem::remove_all(folder);
    return met ? 0 : 1;
}
