#include "FixedWindowModel.h"

#include "Pelloran/views/kit/Palette.h"
#include "Pelloran/views/kit/Tier.h"
#include "Pelloran/views/window/MainWindow.h"
#include "Pelloran/views/window/RenderRun.h"
#include "Pelloran/views/window/Sidebar.h"
#include "Pelloran/views/window/SidebarFooter.h"
#include "Pelloran/views/window/Sky.h"
#include "Pelloran/views/window/WindowBackground.h"
#include "Pelloran/views/window/WindowButtons.h"
#include "Pelloran/views/window/WindowChrome.h"
#include "Pelloran/views/window/WindowMetrics.h"

#include <QtCore/QDir>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtWidgets/QLabel>

#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>

#include <cmath>
#include <filesystem>
#include <future>

using namespace Pelloran;
using namespace WindowTesting;

namespace {

// The renders go beside the test program, in renders/, for people to look at.
std::filesystem::path renderFolder()
{
    const auto folder = std::filesystem::current_path() / "renders";
    std::filesystem::create_directories(folder);
    return folder;
}

QImage render(QWidget& window)
{
    QImage image(window.size() * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    window.render(&painter, QPoint(), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
    return image;
}

// A pixel at a point given in points.
QColor at(const QImage& image, double x, double y) { return image.pixelColor(int(x * 2), int(y * 2)); }

// Channel distance between two opaque colours.
int distance(const QColor& a, const QColor& b)
{
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
}

struct Machine {
    const char* name;
    std::vector<DriveSummary> drives;
};

} // namespace

TEST(MainWindowRender, BothThemesOnTheSampleMachines)
{
    RenderRun::Scoped renderRun(true);
    DriveSummary hot = usbDisk();
    hot.name = "A drive with a name long enough to be cut off";
    const std::vector<Machine> machines{
        {"laptop", {internalSSD(), usbDisk(), sdCard()}},
        {"studio-raid", {internalSSD(), mirrorMember("disk2", "Left"), mirrorMember("disk3", "Right"), hot}},
        {"no-drives", {}},
    };
    for (const Machine& machine : machines) {
        for (const ColorScheme scheme : {ColorScheme::dark, ColorScheme::light}) {
            const std::string label = std::string(machine.name) + (scheme == ColorScheme::dark ? "-void" : "-lab");
            FixedWindowModel model;
            model.list = machine.drives;
            model.stats.selfWrittenBytes = 4'300'000;
            model.stats.selfAliveSeconds = 120;
            model.stats.selfCPUPercent = 0.3;
            WindowMetrics metrics;
            WindowChrome chrome(metrics, WindowChrome::Environment{[](const QWidget&) { return QRect(0, 0, 1920, 1080); },
                                                                   [] { return true; }});
            MainWindow window(model, scheme, std::nullopt, {}, &chrome);
            window.show(); // restyles and records the window, then fits it once the pass is over
            QCoreApplication::processEvents();
            ASSERT_EQ(metrics.window(), &window);

            // The window: 1120 pt wide, as tall as its taller column and never below 600 pt.
            EXPECT_EQ(window.width(), 1120) << label;
            const double sidebarNeeds = chrome.sidebarHeight();
            EXPECT_GT(sidebarNeeds, 0) << label;
            EXPECT_EQ(window.height(), std::max(600.0, std::ceil(sidebarNeeds))) << label;

            // The sidebar column, its hairline at x 231 and the page area beside it.
            Sidebar* sidebar = window.sidebar();
            EXPECT_EQ(sidebar->geometry(), QRect(0, 0, 231, window.height())) << label;
            EXPECT_EQ(sidebar->listColumn()->geometry().topLeft(), QPoint(10, 46)) << label;
            EXPECT_EQ(sidebar->listColumn()->width(), 211) << label;
            // The footer sits 12 pt above the bottom, 10 pt in from the sides.
            SidebarFooter* footer = sidebar->footer();
            ASSERT_NE(footer, nullptr);
            EXPECT_EQ(footer->geometry().left(), 10) << label;
            EXPECT_EQ(footer->geometry().width(), 211) << label;
            EXPECT_EQ(footer->geometry().bottom() + 1, window.height() - 12) << label;
            EXPECT_EQ(window.windowButtons()->geometry(), QRect(18, 16, 52, 12)) << label;
            if (machine.drives.empty()) {
                // "Looking for drives…" 40 pt inside the page area's padding (30 on top, 40 at the left).
                const QPoint line = window.lookingLabel()->mapTo(&window, QPoint(0, 0));
                EXPECT_EQ(line, QPoint(232 + 40 + 40, 30 + 40)) << label;
            }

            // A render shows the window as it looks inactive, its buttons unlit.
            window.windowButtons()->showActive(false);
            const QImage image = render(window);
            ASSERT_EQ(image.width(), 2240) << "device pixel ratio 2";
            image.save(QString::fromStdString((renderFolder() / ("main-window-" + label + ".png")).string()));

            // The hairline between the columns differs from both sides of it.
            const Palette palette(scheme);
            const double y = window.height() - 200.0;
            const QColor line = at(image, 231.5, y);
            EXPECT_GT(distance(line, at(image, 229, y)), 2) << label;
            EXPECT_GT(distance(line, at(image, 234, y)), 2) << label;
            // The unlit window buttons of an inactive window: a faint wash, not red.
            const QColor close = at(image, 24, 22);
            EXPECT_LT(close.red() - close.green(), 40) << label;
        }
    }
}

TEST(MainWindowRender, TheSkyDrawnOnAThreadOfItsOwnIsTheSkyDrawnHere)
{
    // A launch draws the sky away from the main thread: it must come out the
    // same, with nothing in it taken from the main thread's state.
    for (const bool dark : {true, false}) {
        const QImage elsewhere = std::async(std::launch::async, [dark] { return Sky::draw(dark); }).get();
        EXPECT_TRUE(elsewhere == Sky::draw(dark)) << (dark ? "void" : "lab");
    }
}

TEST(MainWindowRender, TheSkyBehindBothThemes)
{
    for (const bool dark : {true, false}) {
        const char* label = dark ? "void" : "lab";
        const QImage& sky = Sky::image(dark);
        ASSERT_EQ(sky.size(), QSize(2600, 2280)) << "1300 x 1140 pt at scale 2";
        EXPECT_EQ(sky.devicePixelRatio(), 2);
        // It fades out towards its bottom edge, so the backdrop ends without a seam.
        for (int x = 0; x < sky.width(); x += 50) EXPECT_EQ(sky.pixelColor(x, sky.height() - 1).alpha(), 0) << label;
        EXPECT_GT(sky.pixelColor(1300, 100).alpha(), 200) << label << ": it covers the top";

        // The background as the window draws it, taller than the sky reaches.
        const ColorScheme scheme = dark ? ColorScheme::dark : ColorScheme::light;
        const Palette palette(scheme);
        const QSizeF size(1120, 1200);
        QImage image((size * 2).toSize(), QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(2);
        {
            QPainter painter(&image);
            WindowBackground::paint(painter, size, signal(Tier::healthy, scheme).color(), scheme);
        }
        image.save(QString::fromStdString((renderFolder() / (std::string("window-background-") + label + ".png")).string()));
        // Seen over the page area at the top right, away from the glows.
        EXPECT_GT(distance(at(image, 1000, 60), palette.window), 12) << label << ": the sky shows";
        // Where the sky's frame ends (1070 pt down) nothing steps.
        for (const double x : {300.0, 700.0, 1100.0}) {
            EXPECT_LE(distance(at(image, x, 1068), at(image, x, 1072)), 3) << label << " at x " << x;
        }
    }
    // The night sky has stars: small points clearly brighter than the haze around them.
    const QImage& night = Sky::image(true);
    int stars = 0;
    for (int y = 4; y < 1200; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(night.constScanLine(y));
        const auto* above = reinterpret_cast<const QRgb*>(night.constScanLine(y - 4));
        for (int x = 4; x < night.width(); ++x) {
            const int here = qGray(line[x]);
            if (here > 90 && here > qGray(line[x - 4]) + 40 && here > qGray(above[x]) + 40) ++stars;
        }
    }
    EXPECT_GT(stars, 60);
}
