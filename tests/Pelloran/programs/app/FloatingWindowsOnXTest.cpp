#include "Pelloran/programs/app/PelloranAppInternal.h"
#include "Pelloran/VirtualDisplay.h"
#include "Pelloran/state/store/StoreWorld.h"
#include "Pelloran/views/arrival/ArrivalPresenter.h"
#include "Pelloran/views/arrival/AssignPresenter.h"
#include "Pelloran/views/kit/ReducedMotion.h"
#include "Pelloran/views/menubar/TrayPanelWindow.h"
#include "Pelloran/views/scenes/NotificationPrimer.h"
#include "Pelloran/views/share/SharePanel.h"
#include "Platform/desktop/X11Desktop.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QThread>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtGui/QPixmap>
#include <QtGui/QScreen>
#include <QtGui/QWindow>
#include <QtWidgets/QWidget>

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

using namespace StoreWorld;
using namespace Pelloran;

// The application's floating windows (the notification question, the
// plug-in card, the hand-over guide, the share panel and the tray panel) on
// a real X display that runs no compositing manager, as a light desktop does:
// there a transparent pixel shows black. The check runs its cases in a child
// process of this program on an Xvfb display of its own, since this process
// draws off screen.

TEST(FloatingWindowsOnX, WithoutACompositorEachIsPlainAndShaped)
{
    VirtualDisplay display("1440x900x24");
    ASSERT_FALSE(display.name().empty()) << "Xvfb did not start (tools/setup installs it)";
    std::array<char, 4096> self{};
    const auto length = readlink("/proc/self/exe", self.data(), self.size() - 1);
    ASSERT_GT(length, 0);
    const std::string command = "DISPLAY=" + display.name() + " PELLORAN_TEST_ON_X=1 '" +
                                std::string(self.data(), static_cast<std::size_t>(length)) +
                                "' --gtest_filter='OnAnXDisplayWithoutACompositor.*' 2>&1";
    FILE* child = popen(command.c_str(), "r");
    ASSERT_NE(child, nullptr);
    std::string output;
    std::array<char, 4096> chunk{};
    while (const std::size_t read = std::fread(chunk.data(), 1, chunk.size(), child)) output.append(chunk.data(), read);
    const int status = pclose(child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;
    EXPECT_NE(output.find("[  PASSED  ] 2 tests"), std::string::npos) << output;
}

namespace {

const QColor desktopColor(255, 0, 255);
const QColor mainWindowColor(255, 255, 0);

// Waits until the X server shows the window and it has painted.
bool waitShown(QWidget& window)
{
    QElapsedTimer waited;
    waited.start();
    while (!(window.windowHandle() && window.windowHandle()->isExposed())) {
        if (waited.elapsed() > 10'000) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    for (int round = 0; round < 20; ++round) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}

// Lets the X server and the application act on what was asked of them.
void settleOnScreen()
{
    for (int round = 0; round < 20; ++round) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
}

// What the display shows now over a window's frame.
QImage onScreen(const QRect& frame)
{
    return QGuiApplication::primaryScreen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height()).toImage();
}

QWidget* plainWindow(const QColor& color, const QRect& frame)
{
    auto* window = new QWidget(nullptr, Qt::FramelessWindowHint);
    QPalette palette = window->palette();
    palette.setColor(QPalette::Window, color);
    window->setPalette(palette);
    window->setAutoFillBackground(true);
    window->setGeometry(frame);
    window->show();
    return window;
}

ShareItem shareItem()
{
    ShareItem item;
    item.title = "Health report";
    item.what = "Health report";
    item.driveName = "Archive";
    item.formats = {ShareFormat::pdf, ShareFormat::json};
    item.make = [](const ShareOptions&) -> std::optional<std::string> { return std::string("{}"); };
    return item;
}

std::string themeName(ColorScheme scheme) { return scheme == ColorScheme::dark ? "dark" : "light"; }

bool sameColour(const QColor& a, const QColor& b)
{
    return std::abs(a.red() - b.red()) <= 2 && std::abs(a.green() - b.green()) <= 2 && std::abs(a.blue() - b.blue()) <= 2;
}

// Which window the display shows where `top` and `under` overlap: of the
// pixels where their own pictures differ, the share that shows `top`'s
// (1: all of it lies on top; 0: none). The screen's picture is saved
// under `name`.
double shareOnTop(QWidget& top, QWidget& under, const std::string& name)
{
    const QRect overlap = top.frameGeometry().intersected(under.frameGeometry());
    if (overlap.isEmpty()) return 0;
    const QImage shown = onScreen(overlap);
    shown.save(QString::fromStdString((std::filesystem::current_path() / "renders" / (name + ".png")).string()));
    const QImage topOwn = top.grab(QRect(overlap.topLeft() - top.frameGeometry().topLeft(), overlap.size())).toImage();
    const QImage underOwn = under.grab(QRect(overlap.topLeft() - under.frameGeometry().topLeft(), overlap.size())).toImage();
    if (shown.size() != topOwn.size() || shown.size() != underOwn.size()) return 0;
    qint64 telling = 0;
    qint64 showsTop = 0;
    for (int y = 0; y < shown.height(); ++y) {
        for (int x = 0; x < shown.width(); ++x) {
            const QColor topPixel = topOwn.pixelColor(x, y);
            if (sameColour(topPixel, underOwn.pixelColor(x, y))) continue;
            ++telling;
            if (sameColour(shown.pixelColor(x, y), topPixel)) ++showsTop;
        }
    }
    return telling == 0 ? 0 : static_cast<double>(showsTop) / static_cast<double>(telling);
}

MenuBarPanel::Actions trayActions(StoreWorld::World& world)
{
    MenuBarPanel::Actions actions;
    actions.now = [&world] { return world.clock.now(); };
    return actions;
}

// The tray panel's environment as the application makes it on this display,
// the pointer at the tray's corner of `area`.
TrayPanelWindow::Environment trayEnvironment(StoreWorld::World& world, const QRect& area,
                                             std::function<ColorScheme()> scheme)
{
    TrayPanelWindow::Environment environment;
    environment.scheme = std::move(scheme);
    environment.availableArea = [area](const std::optional<QPoint>&) { return area; };
    environment.pointer = [area] { return QPoint(area.right() - 40, area.top() + 2); };
    environment.uptime = [&world] { return world.clock.uptime(); };
    // As the application asks: the share panel's host closing leaves the focus to no window,
    // which must not close the panel that opens next.
    environment.focusOnAWindow = [] { return Platform::X11Desktop::focusOnAWindow().value_or(true); };
    return environment;
}

} // namespace

TEST(OnAnXDisplayWithoutACompositor, OurFloatingWindowsArePlainShapedAndNeverBlack)
{
    if (QGuiApplication::platformName() != QStringLiteral("xcb")) {
        GTEST_SKIP() << "runs on an X display, in the child process FloatingWindowsOnX starts";
    }
    ASSERT_EQ(Platform::X11Desktop::compositing(), std::optional<bool>(false));
    ASSERT_FALSE(PelloranAppParts::drawsTranslucency()) << "no compositor: the panels take their plain forms";
    ScopedReducedMotion motion(true);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const auto pictures = std::filesystem::current_path() / "renders";
    std::filesystem::create_directories(pictures);
    std::unique_ptr<QWidget> desktop(plainWindow(desktopColor, screen));
    ASSERT_TRUE(waitShown(*desktop));

    for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        const auto schemeNow = [scheme] { return scheme; };
        World world;
        std::unique_ptr<DriveStore> store = world.make();
        const DriveSummary archive = usbDrive("Archive", "0x1100-1000", Tier::limited);

        // Each window alone over the desktop: its corners show the desktop
        // (or, square, its own colour), never black, and its middle is its own.
        const auto check = [&](const char* name, QWidget* window, bool rounded) {
            ASSERT_NE(window, nullptr) << name;
            ASSERT_TRUE(waitShown(*window)) << name;
            const QRect frame = window->frameGeometry();
            const QImage shown = onScreen(frame);
            shown.save(QString::fromStdString((pictures / ("x11-" + std::string(name) + "-" + themeName(scheme) + ".png")).string()));
            const std::string where = std::string(name) + " in the " + themeName(scheme) + " theme";
            EXPECT_TRUE(screen.contains(frame)) << where;
            for (const QPoint corner : {QPoint(0, 0), QPoint(shown.width() - 1, 0), QPoint(0, shown.height() - 1),
                                        QPoint(shown.width() - 1, shown.height() - 1)}) {
                const QColor pixel = shown.pixelColor(corner);
                EXPECT_NE(pixel, QColor(Qt::black)) << where << " at " << corner.x() << "," << corner.y();
                if (rounded) {
                    EXPECT_EQ(pixel, desktopColor) << where << ": the desktop shows at its rounded corner";
                }
            }
            const QColor middle = shown.pixelColor(shown.width() / 2, shown.height() / 2);
            EXPECT_NE(middle, desktopColor) << where << ": the window is drawn";
        };

        {
            NotificationPrimer primer({[area] { return std::optional<QRect>(area); }, [] { return std::optional<QRect>(); },
                                       schemeNow, PelloranAppParts::drawsTranslucency});
            ASSERT_TRUE(primer.show({}, {}));
            check("primer", primer.panel(), true);
        }
        {
            ArrivalPresenter arrival({[area] { return std::optional<QRect>(area); }, schemeNow,
                                      PelloranAppParts::drawsTranslucency});
            arrival.show(archive, StoreArrival{"Archive", {}, archive.usbKey, false}, *store, {});
            check("arrival-card", arrival.panel(), true);

            // The main window opened after the card: the card stays above it.
            std::unique_ptr<QWidget> mainWindow(plainWindow(mainWindowColor, area));
            ASSERT_TRUE(waitShown(*mainWindow));
            const QRect card = arrival.panel()->frameGeometry();
            const QImage over = onScreen(card);
            over.save(QString::fromStdString((pictures / ("x11-arrival-card-over-window-" + themeName(scheme) + ".png")).string()));
            EXPECT_NE(over.pixelColor(over.width() / 2, over.height() / 2), mainWindowColor)
                << "the card above the main window, " << themeName(scheme);

            // The main window brought forward while the card is up, as a
            // second launch or the tray's Open does: the card stays above it.
            mainWindow->raise();
            mainWindow->activateWindow();
            settleOnScreen();
            const QImage forward = onScreen(card);
            forward.save(QString::fromStdString(
                (pictures / ("x11-arrival-card-over-window-brought-forward-" + themeName(scheme) + ".png")).string()));
            EXPECT_NE(forward.pixelColor(forward.width() / 2, forward.height() / 2), mainWindowColor)
                << "the card above the main window brought forward, " << themeName(scheme);
            mainWindow.reset();

            AssignPresenter guide({[screen, area] { return std::vector<std::pair<QRect, QRect>>{{screen, area}}; },
                                   schemeNow, &arrival, {}, {}, nullptr, PelloranAppParts::drawsTranslucency});
            guide.update(archive, USBStep::waitingForAssignment, *store);
            check("guide", guide.window(), true);
            guide.release();
            arrival.release();
        }
        {
            std::unique_ptr<QWidget> host(plainWindow(desktopColor, QRect(area.x() + 100, area.y() + 100, 600, 400)));
            auto* control = new ShareControl(shareItem, "Share…", scheme, ShareActions::host(), host.get());
            control->move(20, 20);
            ASSERT_TRUE(waitShown(*host));
            control->showPanel();
            check("share-panel", control->popup(), true);
        }
        {
            const auto actions = trayActions(world);
            TrayPanelWindow tray(*store, actions, trayEnvironment(world, area, schemeNow));
            tray.toggle(std::nullopt);
            check("tray-panel", &tray, false);
            tray.close();
        }
    }
}

// The plug-in card stays above the main window, but a panel the user opens
// while it is up (the tray panel, the notification question) is the user's
// newest business: it lies over the card, whose summary line and first
// rows it would otherwise lose, and takes the clicks there; so does one
// still open when another card comes, or when the main window is brought
// forward. Without a window manager the display stacks what was mapped or
// raised last on top, so only the application's own order decides.
TEST(OnAnXDisplayWithoutACompositor, ThePlugInCardNeverCoversAPanelTheUserOpened)
{
    if (QGuiApplication::platformName() != QStringLiteral("xcb")) {
        GTEST_SKIP() << "runs on an X display, in the child process FloatingWindowsOnX starts";
    }
    ScopedReducedMotion motion(true);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    std::filesystem::create_directories(std::filesystem::current_path() / "renders");
    std::unique_ptr<QWidget> desktop(plainWindow(desktopColor, screen));
    ASSERT_TRUE(waitShown(*desktop));
    const auto scheme = [] { return ColorScheme::dark; };
    World world;
    std::unique_ptr<DriveStore> store = world.make();
    const DriveSummary archive = usbDrive("Archive", "0x1100-1000", Tier::limited);
    const DriveSummary vault = usbDrive("Vault", "0x2200-1000", Tier::limited);

    ArrivalPresenter arrival({[area] { return std::optional<QRect>(area); }, scheme, PelloranAppParts::drawsTranslucency});
    arrival.show(archive, StoreArrival{"Archive", {}, archive.usbKey, false}, *store, {});
    ASSERT_TRUE(waitShown(*arrival.panel()));
    std::unique_ptr<QWidget> mainWindow(plainWindow(mainWindowColor, area));
    ASSERT_TRUE(waitShown(*mainWindow));
    settleOnScreen();
    const QImage card = onScreen(arrival.panel()->frameGeometry());
    ASSERT_NE(card.pixelColor(card.width() / 2, card.height() / 2), mainWindowColor) << "the card above the main window";

    {
        const auto actions = trayActions(world);
        TrayPanelWindow tray(*store, actions, trayEnvironment(world, area, scheme));
        tray.toggle(std::nullopt);
        ASSERT_TRUE(waitShown(tray));
        settleOnScreen();
        ASSERT_TRUE(tray.frameGeometry().intersects(arrival.panel()->frameGeometry())) << "both at the top right";
        EXPECT_GT(shareOnTop(tray, *arrival.panel(), "x11-tray-panel-opened-over-a-card"), 0.9)
            << "the tray panel opened over the card lies on top of it";

        // Another drive arrives while the panel is open: its card comes under it.
        arrival.show(vault, StoreArrival{"Vault", {}, vault.usbKey, false}, *store, {});
        settleOnScreen();
        EXPECT_GT(shareOnTop(tray, *arrival.panel(), "x11-tray-panel-over-a-new-card"), 0.9)
            << "a card that comes while the tray panel is open stays under it";
        tray.close();
        settleOnScreen();
    }

    // The notification question, shown where the card is (as when it came first).
    NotificationPrimer primer({[area] { return std::optional<QRect>(area); }, [] { return std::optional<QRect>(); }, scheme,
                               PelloranAppParts::drawsTranslucency});
    ASSERT_TRUE(primer.show({}, {}));
    ASSERT_TRUE(waitShown(*primer.panel()));
    settleOnScreen();
    EXPECT_GT(shareOnTop(*primer.panel(), *arrival.panel(), "x11-primer-over-a-card"), 0.9)
        << "the notification question lies over the card";

    // The main window brought forward (a second launch, a link): the card
    // goes over it, the question stays over the card.
    mainWindow->raise();
    mainWindow->activateWindow();
    settleOnScreen();
    EXPECT_GT(shareOnTop(*primer.panel(), *arrival.panel(), "x11-primer-over-a-card-window-forward"), 0.9)
        << "the question stays over the card when the main window comes forward";
    const QRect cardFrame = arrival.panel()->frameGeometry();
    const QPoint beside(cardFrame.left() + 4, cardFrame.center().y());
    ASSERT_FALSE(primer.panel()->frameGeometry().contains(beside));
    EXPECT_NE(onScreen(QRect(beside, QSize(1, 1))).pixelColor(0, 0), mainWindowColor)
        << "the card is still above the main window";

    primer.hide();
    arrival.release();
}
