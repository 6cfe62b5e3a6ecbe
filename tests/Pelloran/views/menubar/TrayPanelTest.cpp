// The tray panel as the application shows it: a click on the tray icon
// (the icon's activation, as a tray sends it) opens the panel over the drive
// store of a simulated Mac, its rows are the sidebar's drives, its buttons
// open the main window and Settings, and Quit runs the application's quit
// path, which asks while a scan runs.
#include "Pelloran/programs/app/AppPages.h"
#include "Pelloran/rules/catalog/PelloranText.h"
#include "Pelloran/state/store/MachineReading.h"
#include "Pelloran/programs/app/StoreWindowModel.h"
#include "Pelloran/views/kit/StyledButton.h"
#include "Pelloran/views/menubar/MenuBarPanel.h"
#include "Pelloran/views/menubar/OwnDriveRow.h"
#include "Pelloran/views/menubar/PanelPlacement.h"
#include "Pelloran/views/menubar/PanelWindow.h"
#include "Pelloran/views/menubar/TrayPanelWindow.h"
#include "Pelloran/views/scenes/MenuBarLabel.h"
#include "Pelloran/views/scenes/QuitDuringScanAlert.h"
#include "Pelloran/state/shell/AppDelegate.h"
#include "Pelloran/state/shell/WidgetLinkInbox.h"
#include "Pelloran/views/window/MainWindow.h"
#include "Pelloran/views/window/Sidebar.h"
#include "Pelloran/views/window/WindowChrome.h"
#include "Pelloran/views/window/WindowMetrics.h"
#include "Platform/SimulatedMachine.h"
#include "Support/IsoDate.h"
#include "TestSupport/TestSupport.h"

#include "Pelloran/KeyboardChecks.h"
#include "Pelloran/RenderChecks.h"
#include "Pelloran/views/kit/ReducedMotion.h"

#include "Pelloran/state/store/StoreWorld.h"

#include <QtCore/QCoreApplication>
#include <QtWidgets/QLayout>
#include <QtWidgets/QSystemTrayIcon>

#include <gtest/gtest.h>

using namespace Pelloran;
using namespace StoreWorld;

namespace {

void settleTray()
{
    for (int round = 0; round < 3; ++round) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

struct ScanningStore : QuitDuringScanAlert::Store {
    std::optional<QuitDuringScanAlert::RunningScan> scan;
    std::optional<QuitDuringScanAlert::RunningScan> runningUSBScan() const override { return scan; }
    void stopScans(double, std::function<void()>) override {}
    std::shared_ptr<void> watchScans(std::function<void()>) override { return nullptr; }
};

// The application's pieces around the store of the Mac Studio with its
// RAID set: the main window, the tray icon and the panel it opens.
struct TrayWorld {
    TrayWorld()
    {
        world.clock.setNow(*Support::parseIsoDate("2026-12-13T10:00:00Z"));
        auto loaded = Platform::SimulatedMachine::load(TestSupport::fixturePath("machines") / "mac-studio-raid.json");
        EXPECT_TRUE(loaded.ok());
        const auto machine = Platform::Machine::simulated(loaded.value());
        auto env = world.environment();
        EXPECT_TRUE(readMachine(env, machine, world.clock).ok());
        env.ejectDisks = [](const EjectRequest&) { return Ejector::Outcome::ejected(); };
        store = std::make_unique<DriveStore>(env, false);
        world.refresh(*store);
        model = std::make_unique<StoreWindowModel>(*store);
        window = std::make_unique<MainWindow>(*model, ColorScheme::light, std::nullopt, std::vector<std::string>{}, &chrome);
        const AppPageServices services{*store, world.prefs, world.clock, world.home / "data" / "readings.json",
                                       [] { return ColorScheme::light; }, [this](Page page) { window->setPage(page); },
                                       nullptr, nullptr, {}};
        window->setPageFactory(appPageFactory(services));
        window->setDrivelessPageFactory(appDrivelessPageFactory(services));

        MenuBarPanel::Actions actions;
        actions.openMainWindow = [this] {
            ++opened;
            window->show();
        };
        actions.quit = [this] { delegate.requestQuit([this] { ++terminated; }); };
        actions.now = [this] { return world.clock.now(); };
        TrayPanelWindow::Environment environment;
        environment.scheme = [] { return ColorScheme::light; };
        environment.availableArea = [](const std::optional<QPoint>&) { return QRect(0, 30, 1440, 870); };
        environment.pointer = [] { return QPoint(1400, 10); };
        environment.uptime = [this] { return world.clock.uptime(); };
        environment.focusOnAWindow = [this] { return focusOnAWindow; };
        panel = std::make_unique<TrayPanelWindow>(*store, actions, environment);
        panel->setAttribute(Qt::WA_DontShowOnScreen);
        MenuBarLabel::Actions labelActions;
        labelActions.openMainWindow = [this] { ++opened; };
        labelActions.togglePanel = [this](const std::optional<QRect>& icon) { panel->toggle(icon); };
        label = std::make_unique<MenuBarLabel>(*model, world.prefs, labelActions);
        settleTray();
    }
    ~TrayWorld()
    {
        panel.reset();
        label.reset();
        window.reset();
    }

    // A click on the tray icon, as the tray reports it.
    void click()
    {
        emit label->trayIcon()->activated(QSystemTrayIcon::Trigger);
        settleTray();
    }
    MenuBarPanelContent& content() const { return *panel->panel()->content(); }

    World world;
    std::unique_ptr<DriveStore> store;
    std::unique_ptr<StoreWindowModel> model;
    WindowMetrics metrics;
    WindowChrome chrome{metrics, WindowChrome::Environment{[](const QWidget&) { return QRect(0, 0, 1920, 1200); },
                                                           [] { return true; }}};
    std::unique_ptr<MainWindow> window;
    std::shared_ptr<ScanningStore> scans = std::make_shared<ScanningStore>();
    int asked = 0;
    int terminated = 0;
    QuitDuringScanAlert quitQuestion{[this](const QuitDuringScanAlert::Texts&, QuitDuringScanAlert::Question&) {
                                         ++asked;
                                         return QuitDuringScanAlert::Answer::keepScanning;
                                     },
                                     [this] { ++terminated; }};
    WidgetLinkInbox inbox;
    AppDelegate delegate{inbox, AppDelegate::Hooks{{}, [this] { return quitQuestion(); }}};
    std::unique_ptr<TrayPanelWindow> panel;
    std::unique_ptr<MenuBarLabel> label;
    int opened = 0;
    bool focusOnAWindow = true; // where the display says the focus went
};

// The sidebar's drive rows, top to bottom, by their row keys.
std::vector<std::string> sidebarKeys(const MainWindow& window)
{
    std::vector<std::string> keys;
    QLayout* layout = window.sidebar()->listColumn()->layout();
    for (int index = 0; index < layout->count(); ++index) {
        const auto* button = qobject_cast<const QAbstractButton*>(layout->itemAt(index)->widget());
        if (!button || pageFromRawValue(button->objectName().toStdString())) continue;
        keys.push_back(button->objectName().toStdString());
    }
    return keys;
}

std::vector<std::string> panelKeys(const MenuBarPanelContent& content)
{
    std::vector<std::string> keys;
    if (content.ownRow()) keys.push_back(content.ownRow()->drive().listKey().text());
    for (const DriveRow* row : content.rows()) keys.push_back(row->drive().listKey().text());
    return keys;
}

} // namespace

TEST(TrayPanel, AClickOnTheIconOpensThePanelWhoseRowsAreTheSidebars)
{
    TrayWorld tray;
    EXPECT_FALSE(tray.panel->isVisible());
    tray.click();
    ASSERT_TRUE(tray.panel->isVisible());
    EXPECT_EQ(tray.opened, 0) << "a click opens the panel, not the window";
    // Its place: the tray tells nothing of the icon here, so the top right of the pointer's screen.
    EXPECT_EQ(tray.panel->pos(), QPoint(1440 - 360 - 8, 30 + 8));
    EXPECT_EQ(tray.panel->width(), 360);

    const auto keys = panelKeys(tray.content());
    EXPECT_EQ(keys.size(), tray.store->drives().size());
    EXPECT_EQ(keys, sidebarKeys(*tray.window)) << "the same drives, in the same order";
    EXPECT_EQ(tray.content().headings(), (std::vector<QString>{"THIS MAC", "EXTERNAL DRIVES"}));
    EXPECT_EQ(tray.content().ejectSetButtons().size(), 1u) << "the mirror can be ejected as a whole";
    EXPECT_TRUE(tray.content().subtitle().startsWith(QStringLiteral("4 drives \u00B7 checked just now")))
        << tray.content().subtitle().toStdString();
    EXPECT_EQ(tray.store->liveViewers(), 1) << "the open panel keeps the speeds sampled";
    EXPECT_EQ(tray.panel->panel()->panelWindow()->window(), tray.panel.get()) << "the panel knows its window";

    // A second click closes it; the live view ends with it.
    tray.click();
    EXPECT_FALSE(tray.panel->isVisible());
    EXPECT_EQ(tray.store->liveViewers(), 0);
}

// Tab round the open panel, in English and Arabic: every row, action and
// button shows the focus as it holds it.
TEST(TrayPanel, EveryStopShowsItsFocus)
{
    const ScopedReducedMotion still(true);
    for (const char* locale : {"en_US", "ar_EG"}) {
        const bool arabic = std::string(locale) == "ar_EG";
        const TestSupport::ScopedLocale language(locale);
        const RenderChecks::ScopedLayoutDirection direction(arabic ? Qt::RightToLeft : Qt::LeftToRight);
        TrayWorld tray;
        tray.panel->setAttribute(Qt::WA_DontShowOnScreen, false);
        tray.click();
        ASSERT_TRUE(tray.panel->isVisible());
        KeyboardChecks::showActive(*tray.panel);
        std::vector<QPointer<QWidget>> seen;
        EXPECT_GT(KeyboardChecks::walkTabRound(std::string(locale) + ", tray panel", seen), 4);
        EXPECT_TRUE(tray.panel->isVisible()) << "walking round the panel closed it";
    }
}

TEST(TrayPanel, ItsButtonsCloseItAndOpenTheMainWindowAndSettings)
{
    TrayWorld tray;
    tray.click();
    tray.content().openButton()->click();
    settleTray();
    EXPECT_EQ(tray.opened, 1);
    EXPECT_FALSE(tray.panel->isVisible()) << "the panel goes before the window comes";
    EXPECT_TRUE(tray.window->isVisible());
    EXPECT_FALSE(tray.panel->panel()->isLiveViewer()) << "the closed panel no longer holds the live view";

    // Open again: one more viewer while it shows, the window's own page counted as before.
    const auto viewers = tray.store->liveViewers();
    tray.click();
    EXPECT_EQ(tray.store->liveViewers(), viewers + 1);
    const auto settingsBefore = tray.store->settingsRequests();
    tray.content().settingsButton()->click();
    settleTray();
    EXPECT_EQ(tray.opened, 2);
    EXPECT_EQ(tray.store->settingsRequests(), settingsBefore + 1);
    EXPECT_EQ(tray.window->page(), Page::settings);
    EXPECT_FALSE(tray.panel->isVisible());

    // A row opens the main window on its drive.
    tray.click();
    const DriveRow* row = tray.content().rows().front();
    const std::string id = row->drive().id;
    const_cast<DriveRow*>(row)->click();
    settleTray();
    EXPECT_EQ(tray.opened, 3);
    EXPECT_EQ(tray.store->selectedID(), id);
    EXPECT_FALSE(tray.panel->isVisible());
}

TEST(TrayPanel, QuitGoesThroughTheQuitPathWhichAsksDuringAScan)
{
    TrayWorld tray;
    tray.quitQuestion.setStore(tray.scans);
    tray.click();
    tray.content().quitButton()->click();
    settleTray();
    EXPECT_EQ(tray.asked, 0) << "no scan runs: nothing to ask";
    EXPECT_EQ(tray.terminated, 1);
    EXPECT_FALSE(tray.panel->isVisible());

    tray.scans->scan = QuitDuringScanAlert::RunningScan{"Backup", 640, 1000};
    tray.click();
    tray.content().quitButton()->click();
    settleTray();
    EXPECT_EQ(tray.asked, 1) << "the quit path asks while a scan holds a drive";
    EXPECT_EQ(tray.terminated, 1) << "keep scanning: no quit";
}

TEST(TrayPanel, TheClickThatTookTheFocusAwayDoesNotOpenItAgain)
{
    TrayWorld tray;
    tray.click();
    ASSERT_TRUE(tray.panel->isVisible());
    QEvent deactivate(QEvent::WindowDeactivate);
    QCoreApplication::sendEvent(tray.panel.get(), &deactivate);
    EXPECT_FALSE(tray.panel->isVisible()) << "losing the focus closes it";
    tray.click();
    EXPECT_FALSE(tray.panel->isVisible()) << "the click on the icon took the focus: it stays closed";
    tray.world.advance(1);
    tray.click();
    EXPECT_TRUE(tray.panel->isVisible()) << "a later click opens it";
}

// While a USB surface scan runs the panel shows the scan's line, and stays
// open as the drive comes and goes under it: the focus falling to no window
// (the display reverting it, nobody choosing another) does not close it, and
// the panel takes the keyboard back. Another window taking the focus does.
TEST(TrayPanel, DuringAScanItStaysOpenUntilAnotherWindowTakesTheFocus)
{
    TrayWorld tray;
    const auto drives = tray.store->drives();
    const auto usb = std::find_if(drives.begin(), drives.end(), [](const DriveSummary& d) { return d.usbKey.has_value(); });
    ASSERT_NE(usb, drives.end());
    DriveKit::SurfaceScan::Result running;
    running.readsPlanned = 1000;
    running.readsDone = 640;
    tray.store->setUSBReads({*usb->usbKey});
    tray.store->setUSBScans({{*usb->usbKey, running}});
    ASSERT_TRUE(tray.store->isScanningOverUSB(*usb));

    tray.click();
    ASSERT_TRUE(tray.panel->isVisible());
    const auto rows = tray.content().rows();
    const auto row = std::find_if(rows.begin(), rows.end(), [&](const DriveRow* r) { return r->drive().id == usb->id; });
    ASSERT_NE(row, rows.end());
    EXPECT_EQ((*row)->statusLine()->line().kind, EjectAwareLine::Line::Kind::scanning);

    // The scan moves on, and the focus falls to no window: the panel stays.
    running.readsDone = 700;
    tray.store->setUSBScans({{*usb->usbKey, running}});
    tray.focusOnAWindow = false;
    QEvent fell(QEvent::WindowDeactivate);
    QCoreApplication::sendEvent(tray.panel.get(), &fell);
    settleTray();
    EXPECT_TRUE(tray.panel->isVisible()) << "nobody took the focus: the panel stays";
    EXPECT_EQ(tray.store->liveViewers(), 1);
    EXPECT_NE(tray.content().quitButton(), nullptr) << "its Quit, which asks during a scan, is within reach";

    // Another window takes it: the panel closes, as a menu does.
    tray.focusOnAWindow = true;
    QEvent taken(QEvent::WindowDeactivate);
    QCoreApplication::sendEvent(tray.panel.get(), &taken);
    EXPECT_FALSE(tray.panel->isVisible());
}

TEST(TrayPanel, WithoutATrayTheIconIsNotShown)
{
    // The offscreen platform, like a bare X display, has no tray: the label
    // says so and the program keeps to its window.
    TrayWorld tray;
    EXPECT_EQ(MenuBarLabel::trayAvailable(), QSystemTrayIcon::isSystemTrayAvailable());
    if (!MenuBarLabel::trayAvailable()) {
        EXPECT_FALSE(tray.label->showInTray());
        EXPECT_FALSE(tray.label->trayIcon()->isVisible());
    }
}

TEST(PanelPlacement, BesideTheIconOrAtTheTopRight)
{
    const QRect screen(0, 0, 1440, 900);
    const QRect available(0, 30, 1440, 870); // a top bar of 30
    const QSize panel(360, 400);
    struct Case {
        const char* name;
        std::optional<QRect> icon;
        QPoint at;
    };
    const std::vector<Case> cases{
        {"unknown icon", std::nullopt, {1440 - 360 - 8, 38}},
        {"empty icon rectangle", QRect(), {1440 - 360 - 8, 38}},
        {"icon in a top bar", QRect(1300, 4, 22, 22), {1322 - 360, 30}},
        {"icon in a bottom bar", QRect(1300, 874, 22, 22), {1322 - 360, 874 - 4 - 400}},
        {"icon at the left edge", QRect(10, 4, 22, 22), {0, 30}},
    };
    for (const Case& c : cases) EXPECT_EQ(PanelPlacement::place(c.icon, available, panel), c.at) << c.name;
    EXPECT_EQ(PanelPlacement::place(std::nullopt, QRect(0, 0, 300, 300), panel), QPoint(0, 0))
        << "a screen smaller than the panel: its top left";
    (void)screen;
}

// A section heading is set in capitals where the language's script has them;
// a language without capitals keeps the catalog's wording as it is, the
// Latin word inside it too ("이 Mac", never "이 MAC").
TEST(TrayPanel, HeadingsTakeCapitalsOnlyWhereTheLanguageHasThem)
{
    const struct {
        const char* locale;
        bool capitals;
    } cases[] = {{"de_DE", true}, {"fr_FR", true}, {"ko_KR", false}, {"ja_JP", false}, {"ar_EG", false}};
    for (const auto& each : cases) {
        TestSupport::ScopedLocale language(each.locale);
        TrayWorld tray;
        tray.click();
        const QString written = QString::fromStdString(text("This Mac"));
        ASSERT_FALSE(tray.content().headings().empty()) << each.locale;
        const QString heading = tray.content().headings().front();
        EXPECT_EQ(heading, each.capitals ? written.toUpper() : written) << each.locale << ": " << heading.toStdString();
        if (!each.capitals) {
            EXPECT_TRUE(heading.contains(QStringLiteral("Mac"))) << each.locale;
        }
    }
}
