// The main window of every simulated machine as the program shows it: the
// drive store reads the machine with the application's own read pass and
// wording (readMachine), and the window and its pages are built over that
// store. Each is drawn off screen at device pixel ratio 2 in both themes into
// renders/ beside the test program, for people to look at, and its layout and
// sidebar are checked against the numbers the window is built to.
#include "Pelloran/programs/app/AppPages.h"
#include "Pelloran/state/store/MachineReading.h"
#include "Pelloran/programs/app/StoreWindowModel.h"
#include "Pelloran/rules/catalog/PelloranText.h"
#include "Pelloran/views/kit/Tier.h"
#include "Pelloran/rules/model/RAIDGroup.h"
#include "Pelloran/views/window/MainWindow.h"
#include "Pelloran/views/window/RenderRun.h"
#include "Pelloran/views/window/Sidebar.h"
#include "Pelloran/views/window/SidebarFooter.h"
#include "Pelloran/views/window/WindowBackground.h"
#include "Pelloran/views/window/WindowButtons.h"
#include "Pelloran/views/window/WindowChrome.h"
#include "Pelloran/views/window/WindowMetrics.h"
#include "Platform/SimulatedMachine.h"
#include "Support/IsoDate.h"

#include "Pelloran/state/store/StoreWorld.h"

#include <QtCore/QCoreApplication>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLayout>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <set>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

using namespace Pelloran;
using namespace StoreWorld;

namespace {

// The machine files, in name order.
std::vector<std::filesystem::path> machineFiles()
{
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(TestSupport::fixturePath("machines"))) {
        if (entry.path().extension() == ".json") files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

// The program's window over a store that has read one machine.
struct ShownMachine {
    ShownMachine(const Platform::Machine& machine, ColorScheme theme)
    {
        // The machines' own dates are of this day.
        world.clock.setNow(*Support::parseIsoDate("2026-12-13T10:00:00Z"));
        auto env = world.environment();
        const auto read = readMachine(env, machine, world.clock);
        EXPECT_TRUE(read.ok()) << (read.ok() ? "" : read.error());
        store = std::make_unique<DriveStore>(env, false);
        world.refresh(*store);
        model = std::make_unique<StoreWindowModel>(*store);
        window = std::make_unique<MainWindow>(*model, theme, std::nullopt, std::vector<std::string>{}, &chrome);
        const AppPageServices services{*store, world.prefs, world.clock, world.home / "data" / "readings.json",
                                       [theme] { return theme; }, [this](Page page) { window->setPage(page); },
                                       nullptr, nullptr, {}};
        window->setPageFactory(appPageFactory(services));
        window->setDrivelessPageFactory(appDrivelessPageFactory(services));
        window->show();
        for (int round = 0; round < 3; ++round) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }

    World world;
    std::unique_ptr<DriveStore> store;
    std::unique_ptr<StoreWindowModel> model;
    WindowMetrics metrics;
    WindowChrome chrome{metrics, WindowChrome::Environment{[](const QWidget&) { return QRect(0, 0, 1920, 1200); },
                                                           [] { return true; }}};
    std::unique_ptr<MainWindow> window;
};

QImage render(QWidget& window)
{
    // Opaque: the window paints its whole background.
    QImage image(window.size() * 2, QImage::Format_RGB32);
    image.setDevicePixelRatio(2);
    image.fill(Qt::black);
    QPainter painter(&image);
    window.render(&painter, QPoint(), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
    return image;
}

int distance(const QColor& a, const QColor& b)
{
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
}

// One drive row of the sidebar as drawn: its key, its accessible name and
// where it lies in the window.
struct SidebarRowSeen {
    std::string key;
    std::string accessibleName;
    QRect frame;
};

std::vector<SidebarRowSeen> driveRows(const MainWindow& window)
{
    std::vector<SidebarRowSeen> rows;
    QLayout* layout = window.sidebar()->listColumn()->layout();
    for (int index = 0; index < layout->count(); ++index) {
        const auto* button = qobject_cast<const QAbstractButton*>(layout->itemAt(index)->widget());
        if (!button || pageFromRawValue(button->objectName().toStdString())) continue;
        rows.push_back({button->objectName().toStdString(), button->accessibleName().toStdString(),
                        QRect(button->mapTo(&window, QPoint(0, 0)), button->size())});
    }
    return rows;
}

// The drives in the order the sidebar lists them: standalone drives, then
// the members of each RAID set.
std::vector<DriveSummary> sidebarOrder(const std::vector<DriveSummary>& drives)
{
    std::vector<DriveSummary> ordered;
    for (const auto& drive : drives) {
        if (!drive.raid) ordered.push_back(drive);
    }
    for (const auto& group : RAIDGroup::groups(drives)) {
        ordered.insert(ordered.end(), group.drives.begin(), group.drives.end());
    }
    return ordered;
}

// The strongest tint in a box of the render, in points.
QColor strongestTint(const QImage& image, const QRectF& box)
{
    QColor strongest;
    int best = -1;
    for (int y = int(box.top() * 2); y < int(box.bottom() * 2); ++y) {
        for (int x = int(box.left() * 2); x < int(box.right() * 2); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            const int spread = std::max({pixel.red(), pixel.green(), pixel.blue()}) -
                               std::min({pixel.red(), pixel.green(), pixel.blue()});
            if (spread > best) {
                best = spread;
                strongest = pixel;
            }
        }
    }
    return strongest;
}

struct Listed {
    std::string name;
    Tier tier;
};

// What the machines' files describe, drive by drive in the sidebar's order.
const std::map<std::string, std::vector<Listed>>& describedDrives()
{
    static const std::map<std::string, std::vector<Listed>> described{
        {"macbook-external", {{"Macintosh HD", Tier::healthy}, {"Holiday", Tier::limited}, {"Work", Tier::limited}}},
        // The mirror's members come last, under the set's label.
        {"mac-studio-raid",
         {{"Macintosh HD", Tier::healthy},
          {"Samsung SSD 990 PRO", Tier::failed},
          {"External drive", Tier::limited},
          {"Ugreen enclosure", Tier::limited}}},
        {"workstation",
         {{"Macintosh HD", Tier::healthy},
          {"ASM236x series", Tier::limited},
          {"CAMERA", Tier::limited},
          {"Samsung SSD 870 EVO", Tier::failing}}},
        // disk11 (SAS, no health data) is left out; the drives that cannot be
        // read are limited; a failed self-test, a failing SMART status and
        // reallocated sectors make three failing drives.
        {"read-pass",
         {{"Macintosh HD", Tier::healthy},
          {"CAMERA", Tier::limited},
          {"Crucial MX500", Tier::limited},
          {"Example HDD", Tier::failing},
          {"Old Photos", Tier::failing},
          {"Samsung SSD 870 EVO", Tier::failing},
          {"Samsung SSD 990 PRO", Tier::limited},
          {"Scratch", Tier::limited},
          {"WD_BLACK SN850X", Tier::limited}}},
    };
    return described;
}

} // namespace

TEST(StoreWindowRender, EverySimulatedMachineInBothThemes)
{
    RenderRun::Scoped renderRun(true);
    const auto folder = std::filesystem::current_path() / "renders";
    std::filesystem::create_directories(folder);
    std::size_t machinesWithDrives = 0;
    std::set<std::size_t> written;
    for (const auto& file : machineFiles()) {
        const std::string stem = file.stem().string();
        auto loaded = Platform::SimulatedMachine::load(file);
        ASSERT_TRUE(loaded.ok()) << stem;
        const Platform::Machine machine = Platform::Machine::simulated(loaded.value());
        for (const ColorScheme scheme : {ColorScheme::dark, ColorScheme::light}) {
            const std::string label = stem + (scheme == ColorScheme::dark ? "-void" : "-lab");
            SCOPED_TRACE(label);
            ShownMachine shown(machine, scheme);
            MainWindow& window = *shown.window;
            const std::vector<DriveSummary> drives = shown.store->drives();
            const std::optional<DriveSummary> selected = shown.store->selectedDrive();
            if (scheme == ColorScheme::dark && !drives.empty()) ++machinesWithDrives;

            // The window: 1120 pt wide, as tall as the taller of the sidebar
            // and the page, never below 600 pt.
            EXPECT_EQ(window.width(), 1120);
            const double sidebarNeeds = shown.chrome.sidebarHeight();
            EXPECT_EQ(window.height(), std::max({600.0, std::ceil(sidebarNeeds), std::ceil(shown.chrome.pageHeight())}));

            // The sidebar: 231 pt, the list 46 pt down and 10 pt in, the footer
            // 12 pt above the bottom, and the height it asks for.
            Sidebar& sidebar = *window.sidebar();
            EXPECT_EQ(sidebar.geometry(), QRect(0, 0, 231, window.height()));
            const QRect list = sidebar.listColumn()->geometry();
            EXPECT_EQ(list.topLeft(), QPoint(10, 46));
            EXPECT_EQ(list.width(), 211);
            SidebarFooter* footer = sidebar.footer();
            ASSERT_NE(footer, nullptr);
            EXPECT_EQ(footer->geometry().left(), 10);
            EXPECT_EQ(footer->geometry().width(), 211);
            EXPECT_EQ(footer->geometry().bottom() + 1, window.height() - 12);
            EXPECT_GE(footer->geometry().top(), list.bottom() + 1 + 24) << "at least 24 pt between the list and the footer";
            EXPECT_DOUBLE_EQ(sidebarNeeds, 46 + sidebar.listHeight() + 24 + sidebar.footerHeight() + 12);
            EXPECT_EQ(window.windowButtons()->geometry(), QRect(18, 16, 52, 12));

            // The footer tells what the store's system sample holds.
            const SystemStats system = shown.store->system();
            EXPECT_EQ(footer->line().text,
                      SidebarFooter::costLine(Sidebar::ownBytes(system.selfWrittenBytes, 0), Sidebar::cpuPercent(system), 0)
                          .text);

            // One row per drive the store lists, standalone drives first, each
            // with the drive's name, connection and tier.
            const std::vector<DriveSummary> ordered = sidebarOrder(drives);
            const std::vector<SidebarRowSeen> rows = driveRows(window);
            ASSERT_EQ(rows.size(), ordered.size());
            for (std::size_t index = 0; index < rows.size(); ++index) {
                const DriveSummary& drive = ordered[index];
                EXPECT_EQ(rows[index].key, drive.listKey().text());
                EXPECT_EQ(rows[index].accessibleName,
                          formatted("%@, %@, %@", {drive.name, drive.connectionLine(), Pelloran::name(drive.tier)}));
                EXPECT_EQ(rows[index].frame.left(), 10);
                EXPECT_EQ(rows[index].frame.width(), 211);
                EXPECT_EQ(rows[index].frame.height(), 32);
            }
            const auto described = describedDrives().find(stem);
            if (described != describedDrives().end()) {
                ASSERT_EQ(ordered.size(), described->second.size());
                for (std::size_t index = 0; index < ordered.size(); ++index) {
                    EXPECT_EQ(ordered[index].name, described->second[index].name) << index;
                    EXPECT_EQ(ordered[index].tier, described->second[index].tier) << ordered[index].name;
                }
            }

            // The page area: the selected drive's overview 30 pt down and 40 pt
            // in from the sidebar's hairline, or the line that waits for drives.
            if (selected) {
                ASSERT_NE(window.pageView(), nullptr);
                EXPECT_EQ(window.pageView()->mapTo(&window, QPoint(0, 0)), QPoint(232 + 40, 30));
                EXPECT_EQ(window.pageView()->width(), 888 - 80);
                // The window holds the whole page and 40 pt below it.
                const int pageBottom = window.pageView()->mapTo(&window, QPoint(0, window.pageView()->height())).y();
                EXPECT_GE(window.height(), pageBottom + 40);
                EXPECT_GE(shown.chrome.pageHeight(), window.pageView()->height() + 30 + 40);
            } else {
                EXPECT_TRUE(window.lookingLabel()->isVisible());
                EXPECT_EQ(window.lookingLabel()->mapTo(&window, QPoint(0, 0)), QPoint(232 + 40 + 40, 30 + 40));
            }
            // The background carries the selected drive's tier, healthy without one.
            EXPECT_EQ(window.background()->signal(), signal(selected ? selected->tier : Tier::healthy, scheme));

            window.windowButtons()->showActive(false);
            const QImage image = render(window);
            ASSERT_EQ(image.width(), 2240) << "device pixel ratio 2";
            // Machines without drives mostly draw the same window: it is written once.
            const std::size_t hash = std::hash<std::string_view>{}(std::string_view(
                reinterpret_cast<const char*>(image.constBits()), static_cast<std::size_t>(image.sizeInBytes())));
            if (written.insert(hash).second) {
                // Light compression: the renders are for looking at, and many.
                EXPECT_TRUE(image.save(QString::fromStdString((folder / ("store-window-" + label + ".png")).string()),
                                       "PNG", 80));
            }

            // The hairline between the columns differs from both sides of it.
            const double y = window.height() - 200.0;
            const QColor line = image.pixelColor(int(231.5 * 2), int(y * 2));
            EXPECT_GT(distance(line, image.pixelColor(229 * 2, int(y * 2))), 2);
            EXPECT_GT(distance(line, image.pixelColor(234 * 2, int(y * 2))), 2);
            // Each row's connection icon is drawn in its tier's colour.
            for (std::size_t index = 0; index < rows.size(); ++index) {
                const Tier tier = ordered[index].tier;
                if (tier == Tier::limited) continue; // a grey without a hue
                const QRectF icon(rows[index].frame.left() + 10, rows[index].frame.top() + 8.5, 15, 15);
                const QColor drawn = strongestTint(image, icon);
                const QColor expected = signal(tier, scheme).color();
                const float hueGap = std::abs(drawn.hueF() - expected.hueF());
                EXPECT_LT(std::min(hueGap, 1 - hueGap), 0.05f)
                    << ordered[index].name << ": drawn " << drawn.name().toStdString() << ", tier colour "
                    << expected.name().toStdString();
            }
        }
    }
    EXPECT_GE(machinesWithDrives, 4U) << "the fixtures hold machines with drives";
}
