// pelloran-globe-bench [frames] [folder]
//
// Paints `frames` frames (default 300) of each globe in the table below into
// an image at device pixel ratio 2, the clock moving on by 1/30 s a frame as
// the animation does, and prints the median processor time per frame. The
// soft layers (each blurred as a whole) are what a frame costs. With a
// folder, each globe's last frame is written there as a PNG, to look at.
//
// Goal: every globe under 8 ms a frame (median processor time, on one core
// as run.sh runs it). Exits 1 when a goal is missed.
//
// Globes are rows of the table: the scan globe's rows and the self-test globe's.

#include "DriveKit/scan/Tally.h"
#include "Pelloran/views/globe/GlobeColors.h"
#include "Pelloran/views/globe/GlobeMotion.h"
#include "Pelloran/views/scanviews/ScanGlobeView.h"
#include "Pelloran/views/selftest/SelfTestGlobePainter.h"
#include "Pelloran/views/selftest/SelfTestGlobeView.h"

#include <QtCore/QRegularExpression>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtGui/QPainter>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace Pelloran;

// One globe of the table: paints the frame at clock time t into a canvas of its size.
struct GlobeRow {
    std::string name;
    QSizeF size;
    std::function<void(QPainter&, QSizeF, double t)> paint;
};

std::optional<SelfTestGlobe::Wave> waveAt(double t)
{
    // A wave every 2 s, as a test that moves on often gives.
    const double phase = std::fmod(t, 2.0);
    if (phase >= SelfTestGlobeView::waveSeconds) return std::nullopt;
    return SelfTestGlobe::Wave{32, 42, phase / SelfTestGlobeView::waveSeconds};
}

// A scan of 2048 regions, every one read (the full point cloud), with runs of
// slow and unreadable regions that merge into glows with counts and links
// between them; `extra` adds a few problems more, which fly out to the ring.
DriveKit::SurfaceScan::Result scanWithProblems(bool extra)
{
    constexpr std::int64_t reads = 2048;
    DriveKit::SurfaceScan::Tally tally(DriveKit::SurfaceScan::Mode::quick, 1'000'215'216, 512, reads, reads);
    for (std::int64_t read = 0; read < reads - 40; ++read) {
        const bool unreadable = (read >= 700 && read < 712) || read == 1500 || (extra && read >= 1800 && read < 1803);
        const bool slow = (read >= 300 && read < 306) || read == 330 || read == 1200 || (extra && read >= 1900 && read < 1903);
        const double seconds = slow ? 0.7 : 0.0012 + 0.0004 * static_cast<double>(read % 7);
        tally.record(read, static_cast<std::uint64_t>(read) * 488'386,
                     unreadable ? std::nullopt : std::optional<std::int64_t>(524'288), unreadable ? 0.05 : seconds);
    }
    return tally.result();
}

std::vector<GlobeRow> globes()
{
    std::vector<GlobeRow> rows;
    const QSizeF side(SelfTestGlobeView::side, SelfTestGlobeView::side);
    // The scan globe at the card's size, running, with every effect: the
    // turning cloud, twinkle, the head, glows and their counts, links, a
    // throw to the ring every 1.5 s (its flights and trails) and bolts.
    const auto base = std::make_shared<DriveKit::SurfaceScan::Result>(scanWithProblems(false));
    const auto more = std::make_shared<DriveKit::SurfaceScan::Result>(scanWithProblems(true));
    for (const ColorScheme scheme : {ColorScheme::dark, ColorScheme::light}) {
        const std::string theme = scheme == ColorScheme::dark ? "dark" : "light";
        auto motion = std::make_shared<GlobeMotion>(90000960);
        auto frame = std::make_shared<int>(0);
        rows.push_back({"scan globe, every effect (" + theme + ")", QSizeF(330, 330),
                        [scheme, base, more, motion, frame](QPainter& painter, QSizeF size, double t) {
                            // Every 45th frame a new scan begins (its reads done go back, the ring
                            // empties and takes its places at once); the frame after adds problems
                            // that fly out to the ring.
                            auto shown = (*frame)++ % 45 == 0 ? *base : *more;
                            if (*frame % 45 == 1) shown.readsDone = 0;
                            ScanGlobeView::paintFrame(painter, size, t, shown, true, true, true, scheme, *motion);
                        }});
    }
    for (const ColorScheme scheme : {ColorScheme::dark, ColorScheme::light}) {
        const std::string theme = scheme == ColorScheme::dark ? "dark" : "light";
        rows.push_back({"self-test running, waves (" + theme + ")", side, [scheme](QPainter& painter, QSizeF size, double t) {
                            SelfTestGlobeView::paintFrame(painter, size, t, SelfTestGlobe::Moment::running(42),
                                                          QStringLiteral("Short test"), scheme, waveAt(t));
                        }});
        rows.push_back({"self-test failed, bad block (" + theme + ")", side, [scheme](QPainter& painter, QSizeF size, double t) {
                            SelfTestGlobeView::paintFrame(painter, size, t, SelfTestGlobe::Moment::failed(60, 1024),
                                                          QStringLiteral("Failed: read"), scheme, std::nullopt);
                        }});
    }
    return rows;
}

double processSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication application(argc, argv);
    const int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 300;
    constexpr double goalMilliseconds = 8.0;
    constexpr double pixelRatio = 2.0;
    bool missed = false;
    for (const GlobeRow& row : globes()) {
        QImage image((row.size * pixelRatio).toSize(), QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(pixelRatio);
        std::vector<double> times;
        times.reserve(static_cast<std::size_t>(frames));
        for (int frame = 0; frame < frames; ++frame) {
            image.fill(Qt::transparent);
            const double started = processSeconds();
            {
                QPainter painter(&image);
                row.paint(painter, row.size, 3.0 + frame / 30.0);
            }
            times.push_back((processSeconds() - started) * 1000);
        }
        std::sort(times.begin(), times.end());
        const double median = times[times.size() / 2];
        const bool over = median > goalMilliseconds;
        missed = missed || over;
        std::printf("%-40s median %6.2f ms a frame, slowest %6.2f ms (goal %.0f ms)%s\n", row.name.c_str(), median, times.back(),
                    goalMilliseconds, over ? "  MISSED" : "");
        if (argc > 2) {
            QString name = QString::fromStdString(row.name);
            name.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9]+")), QStringLiteral("-"));
            image.save(QString::fromLocal8Bit(argv[2]) + QStringLiteral("/") + name + QStringLiteral(".png"));
        }
    }
    return missed ? 1 : 0;
}
