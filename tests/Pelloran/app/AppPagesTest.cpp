/*
 * Runs the application's real pages in a real MainWindow, over a store that has read a simulated
 * laptop. App wires store, window model, window and page factories together; a test then changes
 * the store or the preferences, or switches the page, and reads what the page in the window holds.
 * Changes to the store are expected to reach the page already shown, whereas switching pages
 * builds a new one. Where a result depends on events or on an old page being deleted, settle has
 * to run first.
 */
#include "Pelloran/app/AppPages.h"
#include "Pelloran/app/StoreWindowModel.h"
#include "Pelloran/benchmark/BenchmarkModel.h"
#include "Pelloran/forecastpage/ForecastPage.h"
#include "Pelloran/forecastpage/WhatIf.h"
#include "Pelloran/historypage/HistoryPage.h"
#include "Pelloran/overview/OverviewPage.h"
#include "Pelloran/settingsdata/SettingsChoices.h"
#include "Pelloran/settingspage/NotificationSettingsOpener.h"
#include "Pelloran/settingspage/SettingsPage.h"
#include "Pelloran/trends/SampleHistory.h"
#include "Pelloran/window/MainWindow.h"
#include "Pelloran/window/RenderRun.h"
#include "Pelloran/window/WindowButtons.h"
#include "Pelloran/window/WindowChrome.h"
#include "Pelloran/window/WindowMetrics.h"
#include "Platform/SimulatedMachine.h"

#include "../store/StoreWorld.h"

#include <QtCore/QCoreApplication>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtWidgets/QAbstractButton>

#include <gtest/gtest.h>

#include <filesystem>

using namespace Pelloran;
using namespace StoreWorld;

namespace {

// Loads the machine, makes its services and wraps them in a pass that can be shared but not
// changed. The pass gets device locks of its own, so two App objects do not share any.
std::shared_ptr<const DriveReadPass> readPassOf(const char* machineFile)
{
    auto machine = Platform::SimulatedMachine::load(TestSupport::fixturePath(std::string("machines/") + machineFile));
    EXPECT_TRUE(machine.ok());
    auto services = DriveReadPass::Services::forMachine(Platform::Machine::simulated(machine.value()));
    EXPECT_TRUE(services.ok());
    auto made = std::move(services).value();
    made.deviceLocks = std::make_shared<DeviceLocks>();
    return std::make_shared<const DriveReadPass>(std::move(made));
}

// The application's window over a store that has read a simulated laptop
// with two external drives.
struct App {
    // Each step needs the one before. The reader is set before the store is built, and the store
    // is refreshed before the window is made, so the window opens on a store that already has
    // drives. The page factories come last, as their services take the store and a callback into
    // the window. Lambdas hold this object's address, so an App must not be moved.
    explicit App(ColorScheme theme = ColorScheme::dark) : scheme(theme)
    {
        auto env = world.environment();
        env.lineWording = {};
        env.forecastSentence = {};
        env.readDrives = DriveStore::readerFor(readPassOf("macbook-external.json"));
        store = std::make_unique<DriveStore>(env, false);
        world.refresh(*store);
        model = std::make_unique<StoreWindowModel>(*store);
        window = std::make_unique<MainWindow>(*model, theme, std::nullopt, std::vector<std::string>{}, &chrome);
        const AppPageServices services{*store, world.prefs, world.clock, world.home / "data" / "readings.json",
                                       [theme] { return theme; }, [this](Page page) { window->setPage(page); },
                                       nullptr, nullptr, {}, nullptr, &notificationSettings};
        window->setPageFactory(appPageFactory(services));
        window->setDrivelessPageFactory(appDrivelessPageFactory(services));
    }

    // This accessor and the three below give null when the window shows another kind of page, so a
    // test's null check also proves that the right page was built. The pointer is good only while
    // that page stays; after a page change it has to be fetched again.
    OverviewPage* overview() const { return dynamic_cast<OverviewPage*>(window->pageView()); }
    HistoryPage* history() const { return dynamic_cast<HistoryPage*>(window->pageView()); }
    ForecastPage* forecast() const { return dynamic_cast<ForecastPage*>(window->pageView()); }
    SettingsPage* settings() const { return dynamic_cast<SettingsPage*>(window->pageView()); }

    // The order of the members is a rule: they are destroyed from the last to the first, so the
    // window goes before the chrome, model and store it uses, and the world goes last.
    World world;
    // Handed to the pages by address; it counts requests instead of opening anything on the
    // desktop.
    RecordingNotificationSettings notificationSettings;
    ColorScheme scheme;
    std::unique_ptr<DriveStore> store;
    std::unique_ptr<StoreWindowModel> model;
    WindowMetrics metrics;
    // Takes the metrics declared just above. The screen is a fixed 1920 by 1080 rectangle, so the
    // window's size does not depend on the computer that runs the test.
    WindowChrome chrome{metrics, WindowChrome::Environment{[](const QWidget&) { return QRect(0, 0, 1920, 1080); },
                                                           [] { return true; }}};
    std::unique_ptr<MainWindow> window;
};

// Processes events in three rounds, because handling one event may post another. Deferred deletes
// are sent explicitly: processEvents called outside a running event loop leaves them waiting, and
// a replaced page or card would live on, still counted as a viewer.
void settle()
{
    for (int round = 0; round < 3; ++round) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

} // namespace

// The overview shows the drive the store selected, follows the store's live
// speeds and refreshed summaries, and counts as one live viewer while shown.
TEST(AppPages, OverviewFollowsTheSelectedDriveInTheStore)
{
    App app;
    ASSERT_TRUE(app.store->selectedDrive());
    OverviewPage* page = app.overview();
    ASSERT_NE(page, nullptr) << "the overview is built for the selected drive";
    // A copy, so the comparisons below hold to the drive as it was when the page was built.
    const DriveSummary selected = *app.store->selectedDrive();
    EXPECT_EQ(page->input().drive, selected);
    EXPECT_EQ(page->input().lastRefresh, app.store->lastRefresh());
    EXPECT_EQ(page->input().readings, app.store->readings(selected.id));

    app.window->show();
    settle();
    EXPECT_EQ(app.store->liveViewers(), 1) << "the activity card on screen asks for live speeds";

    // Speeds are keyed by the device name; another drive's speeds are not shown.
    std::vector<Speed> history(70);
    // Sample number i reads at i × 1e6, so a value tells its place: of 70 samples the first 10 are
    // dropped, leaving 10e6 at the front and 69e6 at the back.
    for (std::size_t index = 0; index < history.size(); ++index) history[index] = {double(index) * 1e6, 2e6};
    app.store->setSpeedData({{selected.bsdName, {5e6, 1e6}}, {"disk99", {9e9, 9e9}}},
                            {{selected.bsdName, history}}, {{selected.bsdName, {8e6, 3e6}}});
    // Fetched again in case the new speeds led to another page object.
    page = app.overview();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->input().speed, (LiveSpeed{5e6, 1e6}));
    EXPECT_EQ(page->input().peak, (LiveSpeed{8e6, 3e6}));
    ASSERT_EQ(page->input().history.size(), 60U) << "only the last 60 samples";
    EXPECT_EQ(page->input().history.front(), (LiveSpeed{10e6, 2e6})) << "oldest first";
    EXPECT_EQ(page->input().history.back(), (LiveSpeed{69e6, 2e6}));
    settle();
    EXPECT_EQ(app.store->liveViewers(), 1) << "a rebuilt card neither drops nor doubles the viewer";
    EXPECT_TRUE(app.store->samplerRunning());

    // A refresh that changes the drive's summary reaches the page in place.
    auto drives = app.store->allDrives();
    for (auto& drive : drives) {
        // Only the title changes and the id stays, so the store still has the same drive selected
        // and the page can be kept.
        if (drive.id == selected.id) drive.title = "Changed title";
    }
    app.store->setAllDrives(drives);
    EXPECT_EQ(app.overview(), page) << "the same page, given a new input";
    EXPECT_EQ(page->input().drive.title, "Changed title");

    // Approvals and preferences feed it too.
    app.store->setUSBApprovals(USBApprovals{{"174C:55AA:1"}});
    EXPECT_EQ(page->input().approvedUSB, (std::set<std::string>{"174C:55AA:1"}));
    app.world.prefs.setLowSpacePercent(25);
    // No events are processed between the change and this check: the preference has to reach the
    // page within the call that sets it.
    EXPECT_EQ(page->input().lowSpacePercent, 25);

    // Leaving the overview lets the store stop sampling.
    app.window->setPage(Page::settings);
    // The viewer is given up when the old page goes, so the deferred delete has to run before the
    // count is read.
    settle();
    EXPECT_EQ(app.store->liveViewers(), 0);
    EXPECT_FALSE(app.store->samplerRunning());
}

// The History and Forecast pages of the selected drive fill the page area
// and follow the store's readings and the kept days; the Forecast page keeps
// its what-if share through them.
TEST(AppPages, HistoryAndForecastFollowTheStoresReadings)
{
    // Declared before App, so it is in force while the window and its pages are built and until
    // they are gone.
    RenderRun::Scoped renderRun(true);
    App app;
    ASSERT_TRUE(app.store->selectedDrive());
    const DriveSummary drive = *app.store->selectedDrive();
    const auto calendar = DriveKit::ZonedCalendar::current();
    app.store->setReadings(SampleHistory::readings(drive, 30, app.world.clock.now(), calendar));
    // The number is taken from the store rather than written here, and the checks below count on
    // from it: stored + 1, then stored + 2.
    const std::size_t stored = app.store->readings(drive.id).size();
    ASSERT_GT(stored, 0u);

    app.window->setPage(Page::history);
    app.window->show();
    settle();
    HistoryPage* history = app.history();
    ASSERT_NE(history, nullptr) << "the History page is built for the selected drive";
    EXPECT_EQ(history->drive().id, drive.id);
    EXPECT_EQ(history->width(), MainWindow::pageAreaWidth - 2 * MainWindow::pageSide) << "the page fills the page area";
    // The second fact on the page is the number of readings, as text.
    EXPECT_EQ(history->factValues()[1], std::to_string(stored));
    EXPECT_EQ(history->series().days.size(), 30u);

    // A new reading and a shorter retention reach the same page.
    auto readings = app.store->readings();
    readings.push_back(Reading::fromSummary(drive, app.world.clock.now()));
    app.store->setReadings(readings);
    EXPECT_EQ(app.history(), history);
    EXPECT_EQ(history->factValues()[1], std::to_string(stored + 1));
    app.world.prefs.setKeepDays(7);
    // The series shrinks from 30 days to 7 on the page already open, without it being built again.
    EXPECT_EQ(history->series().days.size(), 7u);

    app.window->setPage(Page::forecast);
    settle();
    ForecastPage* forecast = app.forecast();
    ASSERT_NE(forecast, nullptr) << "the Forecast page is built for the selected drive";
    EXPECT_EQ(forecast->width(), MainWindow::pageAreaWidth - 2 * MainWindow::pageSide);
    // Still stored + 1 after retention was cut to 7 days: the shorter series on the History page
    // took no readings out of the store.
    EXPECT_EQ(forecast->basis().readingCount, static_cast<std::int64_t>(stored + 1));
    // Set before the next reading arrives, so the last check shows that new readings do not put
    // the share back to its start.
    forecast->setWriteLess(0.3);
    // Dated an hour after the reading added above, so the two do not fall on the same moment.
    readings.push_back(Reading::fromSummary(drive, app.world.clock.now() + std::chrono::hours(1)));
    app.store->setReadings(readings);
    EXPECT_EQ(forecast->basis().readingCount, static_cast<std::int64_t>(stored + 2));
    EXPECT_DOUBLE_EQ(forecast->writeLess(), 0.3);
}

// The overview's benchmark model lives as long as the page, through every
// refresh; the backup button opens what the wording's computer has.
TEST(AppPages, OverviewKeepsItsBenchmarkAndBackupFollowsTheWording)
{
    App app;
    OverviewPage* page = app.overview();
    ASSERT_NE(page, nullptr);
    // Held across the refresh and the page change, to tell whether a later page has the same model
    // or another.
    const auto model = page->benchmark();
    ASSERT_TRUE(model);
    EXPECT_EQ(model->phase(), BenchmarkModel::Phase::idle());
    // Found by object name, then cast; a missing child and one that is not a button both end in
    // the null check.
    auto* button = dynamic_cast<QAbstractButton*>(page->findChild<QWidget*>("benchmark"));
    ASSERT_NE(button, nullptr);
    EXPECT_FALSE(button->isEnabled()) << "no benchmark panel is given yet to show an offer";

    auto drives = app.store->allDrives();
    for (auto& drive : drives) drive.title = "Refreshed";
    app.store->setAllDrives(drives);
    // Has to be the same page for the benchmark check to mean anything, since a new page brings a
    // new model.
    ASSERT_EQ(app.overview(), page);
    EXPECT_EQ(page->input().drive.title, "Refreshed");
    EXPECT_EQ(page->benchmark(), model) << "a refresh keeps the card's benchmark";

    // Going away and back makes the window build the overview anew, unlike the refresh above.
    app.window->setPage(Page::settings);
    app.window->setPage(Page::overview);
    settle();
    ASSERT_NE(app.overview(), nullptr);
    EXPECT_NE(app.overview()->benchmark(), model) << "a fresh page has a fresh benchmark";

    // The result is tested as true or false: an opener that can be called for a Mac's wording, an
    // empty one for the host's.
    EXPECT_TRUE(backupSettingsOpener(Support::Wording::mac)) << "a simulated Mac opens its Time Machine settings";
    EXPECT_FALSE(backupSettingsOpener(Support::Wording::host)) << "Linux has no backup setting to open";
}

// The Settings page lists the store's drives and follows the store when they change.
TEST(AppPages, SettingsPageListsTheStoresDrives)
{
    App app;
    app.window->setPage(Page::settings);
    SettingsPage* page = app.settings();
    ASSERT_NE(page, nullptr);
    // The switches looked up below are on this tab, so it is chosen, and its events processed,
    // first.
    page->selectTab(SettingsTab::drives);
    settle();

    // The expected drives come from the rule in SettingsChoices rather than from ids written here,
    // so the test keeps up with the fixture machine.
    const auto listed = SettingsChoices::listedDrives(app.store->allDrives());
    ASSERT_FALSE(listed.empty()) << "the machine has external drives";
    for (const auto& drive : listed) EXPECT_NE(page->settingsSwitch("show:" + drive.id), nullptr) << drive.id;

    // A drive that leaves the store leaves the list.
    auto drives = app.store->allDrives();
    // Copied before the list changes, as the id is needed to look for the switch afterwards.
    const std::string gone = listed.front().id;
    std::erase_if(drives, [&gone](const DriveSummary& d) { return d.id == gone; });
    app.store->setAllDrives(drives);
    settle();
    EXPECT_EQ(page->settingsSwitch("show:" + gone), nullptr);

    // The adapter speaks for the store: its readings, approvals and the readings file.
    DriveSettingsStore adapter(*app.store, app.world.home / "data" / "readings.json");
    int changes = 0;
    adapter.setOnChange([&changes] { ++changes; });
    app.store->setUSBApprovals(USBApprovals{{"a", "b"}});
    EXPECT_EQ(adapter.approvedUSBCount(), 2U);
    adapter.forgetApprovedUSBDrives();
    EXPECT_TRUE(app.store->usbApprovals().approved.empty());
    // One change for setting the approvals and one for forgetting them. It is counted before the
    // readings are cleared, which could add to it.
    EXPECT_EQ(changes, 2);
    // The test puts no readings in itself; these come from setting up App. The check makes sure
    // there is something to clear.
    ASSERT_FALSE(adapter.readings().empty());
    adapter.clearReadings();
    EXPECT_TRUE(app.store->readings().empty());
}

// The notice's "open the settings" reaches the opener the application gives
// (a recorder on a simulated machine), not this computer's desktop.
TEST(AppPages, SettingsOpensTheNotificationSettingsTheApplicationGives)
{
    App app;
    app.window->setPage(Page::settings);
    SettingsPage* page = app.settings();
    ASSERT_NE(page, nullptr);
    page->noticeAction(false);
    EXPECT_EQ(app.notificationSettings.requests(), 1);
}

// The main window of the simulated laptop on its overview, in both themes.
TEST(AppPages, RendersTheMainWindowOfTheSimulatedMachine)
{
    RenderRun::Scoped renderRun(true);
    const auto folder = std::filesystem::current_path() / "renders";
    std::filesystem::create_directories(folder);
    for (const ColorScheme scheme : {ColorScheme::dark, ColorScheme::light}) {
        // The theme is given when the window is made, so each scheme gets a whole App of its own.
        App app(scheme);
        app.window->show();
        settle();
        ASSERT_NE(app.overview(), nullptr);
        // The window buttons are set to their inactive look before the picture is taken, whatever
        // state the window is in.
        app.window->windowButtons()->showActive(false);
        // Two pixels per point, on a transparent ground, so whatever the window leaves unpainted
        // stays transparent in the file.
        QImage image(app.window->size() * 2, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(2);
        image.fill(Qt::transparent);
        {
            // The painter ends with its block, before the image is saved.
            QPainter painter(&image);
            app.window->render(&painter, QPoint(), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
        }
        // The dark theme is saved as "void" and the light one as "lab", each in its own file, so
        // the second run does not overwrite the first.
        const std::string name = std::string("app-main-window-") + (scheme == ColorScheme::dark ? "void" : "lab") + ".png";
        EXPECT_TRUE(image.save(QString::fromStdString((folder / name).string())));
        EXPECT_GT(app.window->height(), 600) << "the window grows to the overview's cards";
    }
}
