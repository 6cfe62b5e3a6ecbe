/*
 * Puts the application's main window together over a simulated machine so that tests can drive the
 * real pages without a real computer or desktop. A read pass over a fixture feeds the drive store,
 * the store feeds the window's model, and the page factories build pages from the store and the
 * world's preferences and clock. Tests change the store or the window, let the event loop settle,
 * and then ask for the page on show.
 */
#pragma once

// The application's main window over a live store of a simulated machine,
// with the application's own pages, for tests of what the pages do in the app.

#include "Pelloran/programs/app/AppPages.h"
#include "Pelloran/programs/app/StoreWindowModel.h"
#include "Pelloran/views/forecastpage/ForecastPage.h"
#include "Pelloran/views/historypage/HistoryPage.h"
#include "Pelloran/views/overview/OverviewPage.h"
#include "Pelloran/views/settingspage/NotificationSettingsOpener.h"
#include "Pelloran/views/settingspage/SettingsPage.h"
#include "Pelloran/views/window/MainWindow.h"
#include "Pelloran/views/window/WindowChrome.h"
#include "Pelloran/views/window/WindowMetrics.h"
#include "Platform/SimulatedMachine.h"

#include "Pelloran/state/store/StoreWorld.h"

#include <QtCore/QCoreApplication>

#include <functional>
#include <memory>

namespace AppTesting {

using namespace Pelloran;
using namespace StoreWorld;

// A fixed zone makes days begin at the same moment on whichever computer runs the tests.
inline std::shared_ptr<const DriveKit::ZonedCalendar> utc()
{
    return std::make_shared<const DriveKit::ZonedCalendar>(*DriveKit::ZonedCalendar::named("UTC"));
}

inline std::shared_ptr<const DriveReadPass> readPassOf(const char* machineFile)
{
    auto machine = Platform::SimulatedMachine::load(TestSupport::fixturePath(std::string("machines/") + machineFile));
    EXPECT_TRUE(machine.ok());
    auto services = DriveReadPass::Services::forMachine(Platform::Machine::simulated(machine.value()));
    EXPECT_TRUE(services.ok());
    auto made = std::move(services).value();
    // A new lock set, so passes made for different windows share none.
    made.deviceLocks = std::make_shared<DeviceLocks>();
    return std::make_shared<const DriveReadPass>(std::move(made));
}

// The application's window over a store that has read a simulated laptop
// with two external drives.
struct App {
    // `adjust` changes the store's environment before the store is made.
    explicit App(ColorScheme theme = ColorScheme::dark, AppWrites* writes = nullptr,
                 std::function<void(DriveStore::Environment&)> adjust = {})
        : scheme(theme)
    {
        auto env = world.environment();
        env.lineWording = {};
        env.forecastSentence = {};
        env.readDrives = DriveStore::readerFor(readPassOf("macbook-external.json"));
        // Runs after the defaults above, so a test can replace any of them, the drive reader
        // included.
        if (adjust) adjust(env);
        store = std::make_unique<DriveStore>(env, false);
        // The drives are read before the window exists, so its first page already has a selected
        // drive.
        world.refresh(*store);
        model = std::make_unique<StoreWindowModel>(*store);
        window = std::make_unique<MainWindow>(*model, theme, std::nullopt, std::vector<std::string>{}, &chrome);
        // The page callback holds `this`, so the object must stay where it was constructed.
        AppPageServices services{*store, world.prefs, world.clock, world.home / "data" / "readings.json",
                                 [theme] { return theme; }, [this](Page page) { window->setPage(page); },
                                 nullptr, nullptr, {}, nullptr, &notificationSettings};
        // May be null. The caller keeps ownership and must let the writes outlive this object.
        services.writes = writes;
        services.calendar = utc();
        services.scheduler = &world.clock;
        window->setPageFactory(appPageFactory(services));
        window->setDrivelessPageFactory(appDrivelessPageFactory(services));
    }

    // This and the three below give null when another kind of page is on show. Ask again after a
    // page change, since the old page may be gone.
    OverviewPage* overview() const { return dynamic_cast<OverviewPage*>(window->pageView()); }
    HistoryPage* history() const { return dynamic_cast<HistoryPage*>(window->pageView()); }
    ForecastPage* forecast() const { return dynamic_cast<ForecastPage*>(window->pageView()); }
    SettingsPage* settings() const { return dynamic_cast<SettingsPage*>(window->pageView()); }

    // Members are destroyed from the bottom up: the window goes before the chrome and the model it
    // uses, the model before the store, the store before the world. Keep this order.
    World world;
    RecordingNotificationSettings notificationSettings;
    ColorScheme scheme;
    std::unique_ptr<DriveStore> store;
    std::unique_ptr<StoreWindowModel> model;
    WindowMetrics metrics;
    WindowChrome chrome{metrics, WindowChrome::Environment{[](const QWidget&) { return QRect(0, 0, 1920, 1080); },
                                                           [] { return true; }}};
    std::unique_ptr<MainWindow> window;
};

// Runs what the event loop has queued, deferred deletions too.
inline void settle()
{
    // processEvents() alone can leave deferred deletions waiting, so they are sent explicitly.
    // Several rounds are made because handling one event can queue another.
    for (int round = 0; round < 3; ++round) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

} // namespace AppTesting
