#include "Pelloran/programs/app/AppPages.h"

#include "Pelloran/views/writespages/UndefQtSlotsForWrites.h"
#include "Pelloran/programs/app/StoreWindowModel.h"
#include "Pelloran/rules/benchmark/BenchmarkModel.h"
#include "Pelloran/views/forecastpage/ForecastPage.h"
#include "Pelloran/views/forecastpage/WhatIf.h"
#include "Pelloran/views/historypage/HistoryPage.h"
#include "Pelloran/views/overview/OverviewPage.h"
#include "Pelloran/state/settingsdata/DataDeletion.h"
#include "Pelloran/state/settingsdata/SettingsChoices.h"
#include "Pelloran/views/settingspage/NotificationSettingsOpener.h"
#include "Pelloran/views/settingspage/SettingsPage.h"
#include "Pelloran/rules/trends/SampleHistory.h"
#include "Pelloran/views/window/MainWindow.h"
#include "Pelloran/views/window/RenderRun.h"
#include "Pelloran/views/window/WindowButtons.h"
#include "Pelloran/views/window/WindowChrome.h"
#include "Pelloran/views/window/WindowMetrics.h"
#include "Platform/SimulatedMachine.h"
#include "Platform/processes/MacProgramLocations.h"
#include "Pelloran/views/writespages/SwapPage.h"
#include "Pelloran/views/writespages/WritesList.h"
#include "Pelloran/views/writespages/WritesPage.h"
#include "Pelloran/views/writespages/WritesRiverView.h"
#include "Pelloran/views/overview/PlainLine.h"
#include "Pelloran/views/kit/TextBlock.h"
#include "Pelloran/rules/model/OverviewWording.h"

#include "AppFixture.h"

#include "Platform/system/SystemInfo.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QPointer>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtCore/QRegularExpression>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QAbstractButton>

#include <gtest/gtest.h>

#include <filesystem>

using namespace Pelloran;
using namespace StoreWorld;
using namespace AppTesting;

namespace {

// The writes record of a day: tools writing at steady rates, sampled every
// 30 s from midnight up to `now`; none when the day is quiet.
std::unique_ptr<AppWrites> writesOfDay(Support::ManualClock& clock, bool busy)
{
    auto writes = std::make_unique<AppWrites>(
        AppWrites::Services{&clock, &clock, utc(), std::make_shared<const Platform::MacProgramLocations>(), [] { return 30; }},
        std::nullopt, true);
    if (!busy) return writes;
    const std::vector<std::pair<std::string, std::uint64_t>> tools{
        {"/Applications/Xcode.app/Contents/MacOS/Xcode", 90'000}, {"/opt/homebrew/bin/ffmpeg", 60'000},
        {"/Applications/Safari.app/Contents/MacOS/Safari", 30'000}, {"/usr/libexec/logd", 12'000},
        {"/usr/local/bin/restic", 4'000}};
    const Support::Date now = clock.now();
    const Support::Date midnight = utc()->startOfDay(now);
    for (Support::Date at = midnight; at <= now; at += std::chrono::seconds(30)) {
        const auto seconds = static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::seconds>(at - midnight).count());
        DriveKit::WriteSample sample{at, {}, std::nullopt};
        for (std::size_t i = 0; i < tools.size(); ++i) {
            // The first writer works in the morning only.
            const std::uint64_t active = i == 0 ? std::min<std::uint64_t>(seconds, 3 * 3600) : seconds;
            sample.processes.push_back({static_cast<std::int32_t>(100 + i), 1, tools[i].first, active * tools[i].second});
        }
        writes->record(sample, 30);
    }
    return writes;
}

// The window at twice its size, as an inactive window, saved as a PNG.
bool saveRender(MainWindow& window, const std::filesystem::path& file)
{
    window.windowButtons()->showActive(false);
    QImage image(window.size() * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        window.render(&painter, QPoint(), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
    }
    return image.save(QString::fromStdString(file.string()));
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
    const DriveSummary selected = *app.store->selectedDrive();
    EXPECT_EQ(page->input().drive, selected);
    EXPECT_EQ(page->input().lastRefresh, app.store->lastRefresh());
    EXPECT_EQ(page->input().readings, app.store->readings(selected));

    app.window->show();
    settle();
    EXPECT_EQ(app.store->liveViewers(), 1) << "the activity card on screen asks for live speeds";

    // Speeds are keyed by the device name; another drive's speeds are not shown.
    std::vector<Speed> history(70);
    for (std::size_t index = 0; index < history.size(); ++index) history[index] = {double(index) * 1e6, 2e6};
    app.store->setSpeedData({{selected.bsdName, {5e6, 1e6}}, {"disk99", {9e9, 9e9}}},
                            {{selected.bsdName, history}}, {{selected.bsdName, {8e6, 3e6}}});
    settle();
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
        if (drive.id == selected.id) drive.title = "Changed title";
    }
    app.store->setAllDrives(drives);
    settle();
    EXPECT_EQ(app.overview(), page) << "the same page, given a new input";
    EXPECT_EQ(page->input().drive.title, "Changed title");

    // Approvals and preferences feed it too.
    app.store->setUSBApprovals(USBApprovals{{"174C:55AA:1"}});
    settle();
    EXPECT_EQ(page->input().approvedUSB, (std::set<std::string>{"174C:55AA:1"}));
    app.world.prefs.setLowSpacePercent(25);
    settle();
    EXPECT_EQ(page->input().lowSpacePercent, 25);

    // Leaving the overview lets the store stop sampling.
    app.window->setPage(Page::settings);
    settle();
    EXPECT_EQ(app.store->liveViewers(), 0);
    EXPECT_FALSE(app.store->samplerRunning());
}

// A relative time on the overview stays true while the page is shown, where
// no live speeds arrive to build it again and no refresh comes: "Last check"
// follows the clock.
TEST(AppPages, TheOverviewsLastCheckFollowsTheClock)
{
    App app;
    app.window->show();
    settle();
    const auto lastCheck = [&]() -> std::string {
        OverviewPage* page = app.overview();
        if (!page) return "no overview";
        QWidget* facts = page->findChild<QWidget*>("facts");
        if (!facts) return "no facts";
        // The second fact, the last check's, which keeps to one line.
        const auto values = facts->findChildren<TextBlock*>("value");
        return values.size() > 1 ? QString(values[1]->text()).replace(QChar(0x00A0), QLatin1Char(' ')).toStdString() : "no value";
    };
    ASSERT_TRUE(app.store->lastRefresh());
    EXPECT_EQ(lastCheck(), "Just now");
    for (const int minutes : {2, 8}) {
        while (app.world.clock.now() < *app.store->lastRefresh() + std::chrono::minutes(minutes)) {
            app.world.clock.advance(std::chrono::seconds(30));
            settle();
        }
        EXPECT_EQ(lastCheck(), OverviewWording::lastCheck(app.store->lastRefresh(), app.world.clock.now())) << minutes;
        EXPECT_EQ(lastCheck(), std::to_string(minutes) + " minutes ago");
    }
}

// A change of the store comes while Qt may still be showing or painting the
// page (the activity card coming on screen starts the store's sampling): the
// page takes nothing down inside the change, and follows it on the next turn
// of the event loop.
TEST(AppPages, TheOverviewFollowsTheStoreOnTheNextTurnNeverInsideAChange)
{
    App app;
    app.window->show();
    settle();
    OverviewPage* page = app.overview();
    ASSERT_NE(page, nullptr);
    const DriveSummary selected = *app.store->selectedDrive();
    QPointer<QWidget> card = page->findChild<QWidget*>("activity");
    ASSERT_TRUE(card);

    const auto watcher = app.store->observe([&](DriveStore::Field) {
        EXPECT_TRUE(card) << "the card is still there inside the store's change";
    });
    for (double read : {1e6, 2e6, 3e6}) {
        app.store->setSpeedData({{selected.bsdName, {read, 0}}}, {}, {{selected.bsdName, {read, 0}}});
    }
    EXPECT_TRUE(card) << "nothing was taken down inside the changes";
    EXPECT_NE(page->input().speed, (LiveSpeed{3e6, 0})) << "the page follows later";
    settle();
    EXPECT_EQ(page->input().speed, (LiveSpeed{3e6, 0})) << "the last of the changes";
    ASSERT_TRUE(card) << "the second's speeds change the card's figures where they stand";
    EXPECT_EQ(card->findChild<QWidget*>("read")->findChild<PlainLine*>("live")->text(), QStringLiteral("3"));
    EXPECT_EQ(page->findChildren<QWidget*>("activity").size(), 1) << "one card on the page";
    EXPECT_EQ(app.store->liveViewers(), 1);
    app.store->removeObserver(watcher);
}

// A store that samples this computer's activity and system figures while the
// overview is on screen: the overview is shown and left twenty times, as a
// person clicking between Overview and Health data does, and the page, its
// live viewer and the sampler stay whole.
TEST(AppPages, TheOverviewShownAndLeftTwentyTimesWithALiveStore)
{
    struct MovingSystem final : Platform::SystemInfo {
        mutable std::uint64_t written = 0;
        std::optional<Swap> swapUsage() const override { return Swap{1'000'000, 250'000}; }
        std::optional<std::uint64_t> swappedOutPages() const override { return 10; }
        std::uint64_t pageSize() const override { return 4096; }
        std::optional<int> memoryPressureLevel() const override { return 1; }
        std::optional<Support::Date> bootTime() const override { return Support::Date{} + std::chrono::hours(1000); }
        std::optional<std::uint64_t> ownBytesWritten() const override { return written += 4096; }
        std::optional<ProcessTimes> ownTimes() const override { return ProcessTimes{}; }
    };
    App app(ColorScheme::dark, nullptr, [](DriveStore::Environment& env) { env.systemInfo = std::make_shared<MovingSystem>(); });
    std::uint64_t moved = 0;
    const auto move = [&] {
        moved += 1'000'000;
        for (const DriveSummary& drive : app.store->allDrives()) app.world.blocks->set(drive.bsdName, moved, moved / 2);
    };
    app.window->show();
    settle();
    for (int round = 0; round < 20; ++round) {
        app.window->setPage(Page::overview);
        for (int step = 0; step < 2; ++step) {
            move();
            settle();
            app.world.queue.drain();
            app.world.advance(DriveStore::sampleSeconds);
            settle();
        }
        ASSERT_NE(app.overview(), nullptr) << "round " << round;
        QWidget* card = app.overview()->findChild<QWidget*>("activity");
        ASSERT_NE(card, nullptr) << "round " << round;
        EXPECT_TRUE(card->isVisible()) << "round " << round;
        EXPECT_EQ(app.store->liveViewers(), 1) << "round " << round;
        app.window->setPage(Page::healthData);
        settle();
        app.world.queue.drain();
        settle();
        EXPECT_EQ(app.store->liveViewers(), 0) << "round " << round;
    }
    EXPECT_GE(app.store->sampleCount(), 20) << "sampled in every round";
    app.window->setPage(Page::overview);
    settle();
    app.world.queue.drain();
    settle();
    ASSERT_NE(app.overview(), nullptr);
    EXPECT_TRUE(app.store->samplerRunning());
    EXPECT_EQ(app.overview()->input().system, app.store->system()) << "the page shows the latest system figures";
}

// The History and Forecast pages of the selected drive fill the page area
// and follow the store's readings and the kept days; the Forecast page keeps
// its what-if share through them.
TEST(AppPages, HistoryAndForecastFollowTheStoresReadings)
{
    RenderRun::Scoped renderRun(true);
    App app;
    ASSERT_TRUE(app.store->selectedDrive());
    const DriveSummary drive = *app.store->selectedDrive();
    const auto calendar = DriveKit::ZonedCalendar::current();
    app.store->setReadings(SampleHistory::readings(drive, 30, app.world.clock.now(), calendar));
    const std::size_t stored = app.store->readings(drive).size();
    ASSERT_GT(stored, 0u);

    app.window->setPage(Page::history);
    app.window->show();
    settle();
    HistoryPage* history = app.history();
    ASSERT_NE(history, nullptr) << "the History page is built for the selected drive";
    EXPECT_EQ(history->drive().id, drive.id);
    EXPECT_EQ(history->width(), MainWindow::pageAreaWidth - 2 * MainWindow::pageSide) << "the page fills the page area";
    EXPECT_EQ(history->factValues()[1], std::to_string(stored));
    EXPECT_EQ(history->series().days.size(), 30u);

    // A new reading and a shorter retention reach the same page.
    auto readings = app.store->readings();
    readings.push_back(Reading::fromSummary(drive, app.world.clock.now()));
    app.store->setReadings(readings);
    EXPECT_EQ(app.history(), history);
    EXPECT_EQ(history->factValues()[1], std::to_string(stored + 1));
    app.world.prefs.setKeepDays(7);
    EXPECT_EQ(history->series().days.size(), 7u);

    app.window->setPage(Page::forecast);
    settle();
    ForecastPage* forecast = app.forecast();
    ASSERT_NE(forecast, nullptr) << "the Forecast page is built for the selected drive";
    EXPECT_EQ(forecast->width(), MainWindow::pageAreaWidth - 2 * MainWindow::pageSide);
    EXPECT_EQ(forecast->basis().readingCount, static_cast<std::int64_t>(stored + 1));
    forecast->setWriteLess(0.3);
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
    const auto model = page->benchmark();
    ASSERT_TRUE(model);
    EXPECT_EQ(model->phase(), BenchmarkModel::Phase::idle());
    auto* button = dynamic_cast<QAbstractButton*>(page->findChild<QWidget*>("benchmark"));
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->isEnabled());
    // "Benchmark…" offers the benchmark: the card comes back with the invitation below it.
    button->click();
    settle();
    EXPECT_EQ(model->phase(), BenchmarkModel::Phase::confirm());
    EXPECT_NE(page->findChild<QWidget*>("benchInvite"), nullptr);
    auto* again = dynamic_cast<QAbstractButton*>(page->findChild<QWidget*>("benchmark"));
    ASSERT_NE(again, nullptr);
    EXPECT_FALSE(again->isEnabled()) << "no second offer while the invitation shows";
    model->dismiss();
    settle();
    EXPECT_EQ(page->findChild<QWidget*>("benchInvite"), nullptr);

    auto drives = app.store->allDrives();
    for (auto& drive : drives) drive.title = "Refreshed";
    app.store->setAllDrives(drives);
    settle();
    ASSERT_EQ(app.overview(), page);
    EXPECT_EQ(page->input().drive.title, "Refreshed");
    EXPECT_EQ(page->benchmark(), model) << "a refresh keeps the card's benchmark";

    app.window->setPage(Page::settings);
    app.window->setPage(Page::overview);
    settle();
    ASSERT_NE(app.overview(), nullptr);
    EXPECT_NE(app.overview()->benchmark(), model) << "a fresh page has a fresh benchmark";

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
    page->selectTab(SettingsTab::drives);
    settle();

    const auto listed = SettingsChoices::listedDrives(app.store->allDrives());
    ASSERT_FALSE(listed.empty()) << "the machine has external drives";
    // Each switch is named by its drive's row: two drives may share an id.
    for (const auto& drive : listed) {
        EXPECT_NE(page->settingsSwitch("show:" + drive.listKey().text()), nullptr) << drive.listKey();
    }

    // A drive that leaves the store leaves the list.
    auto drives = app.store->allDrives();
    const std::string gone = listed.front().listKey().text();
    std::erase_if(drives, [&gone](const DriveSummary& d) { return d.listKey().text() == gone; });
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
    EXPECT_EQ(changes, 2);
    ASSERT_FALSE(adapter.readings().empty());
    adapter.clearReadings();
    EXPECT_TRUE(app.store->readings().empty());
}

// "Delete all" in Settings empties the one list of readings the application
// keeps: the next refresh neither shows nor writes back a reading from
// before it, only the new hour's.
TEST(AppPages, DeleteAllLeavesNoReadingToBeWrittenBack)
{
    App app;
    const auto file = app.world.home / "data" / "readings.json";
    const std::size_t perHour = app.store->readings().size();
    ASSERT_GT(perHour, 0U);
    ASSERT_EQ(ReadingsFile::load(file, app.world.clock.now()).readings, app.store->readings());

    DriveSettingsStore adapter(*app.store, file);
    EXPECT_TRUE(DataDeletion::deleteAll(adapter).empty());
    EXPECT_TRUE(app.store->readings().empty());
    EXPECT_FALSE(std::filesystem::exists(file));

    app.world.advance(2 * 3600);
    app.world.refresh(*app.store);
    const auto stored = ReadingsFile::load(file, app.world.clock.now()).readings;
    EXPECT_EQ(stored, app.store->readings());
    EXPECT_EQ(stored.size(), perHour) << "one new reading per drive, none from before";
    for (const auto& reading : stored) EXPECT_EQ(reading.date, app.world.clock.now());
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
        App app(scheme);
        app.window->show();
        settle();
        ASSERT_NE(app.overview(), nullptr);
        const std::string name = std::string("app-main-window-") + (scheme == ColorScheme::dark ? "void" : "lab") + ".png";
        EXPECT_TRUE(saveRender(*app.window, folder / name));
        EXPECT_GT(app.window->height(), 600) << "the window grows to the overview's cards";
    }
}

// The computer's own disk shows the Swap page and today's writes by app: a
// busy day as a river and a list ranked by bytes, a quiet one as the waiting
// text, in both themes (rendered to renders/ for a look).
TEST(AppPages, SwapAndWritesByAppShowTheSystemDiskAndTodaysWriters)
{
    RenderRun::Scoped renderRun(true);
    const auto folder = std::filesystem::current_path() / "renders";
    std::filesystem::create_directories(folder);
    for (const ColorScheme scheme : {ColorScheme::dark, ColorScheme::light}) {
        for (const bool busy : {true, false}) {
            World clockHolder;
            auto writes = writesOfDay(clockHolder.clock, busy);
            App app(scheme, writes.get());
            app.world.clock.setNow(clockHolder.clock.now());
            const auto internal = app.store->internalDrive();
            ASSERT_TRUE(internal);
            app.store->setSelectedID(internal->id);
            app.window->show();
            const std::string theme = scheme == ColorScheme::dark ? "void" : "lab";
            for (const Page page : {Page::swap, Page::writes}) {
                app.window->setPage(page);
                settle();
                QWidget* view = app.window->pageView();
                ASSERT_NE(view, nullptr);
                if (page == Page::swap) {
                    ASSERT_NE(dynamic_cast<SwapPage*>(view), nullptr);
                } else {
                    ASSERT_NE(dynamic_cast<WritesPage*>(view), nullptr);
                    const auto rows = view->findChildren<QWidget*>(QRegularExpression("^row:"));
                    const bool river = dynamic_cast<WritesRiverView*>(view->findChild<QWidget*>("writesRiver")) != nullptr;
                    EXPECT_EQ(river, busy);
                    if (busy) {
                        std::vector<std::string> names;
                        for (const auto* row : rows) names.push_back(row->objectName().toStdString());
                        EXPECT_EQ(names, (std::vector<std::string>{"row:ffmpeg", "row:Xcode", "row:Safari",
                                                                   "row:macOS and system", "row:restic"}));
                    } else {
                        EXPECT_TRUE(rows.empty());
                        const auto* waiting = dynamic_cast<PlainLine*>(view->findChild<QWidget*>("riverWaiting"));
                        ASSERT_NE(waiting, nullptr);
                        EXPECT_TRUE(waiting->text().startsWith("Pelloran counts what each app writes"));
                    }
                }
                const std::string name = std::string("app-") + (page == Page::swap ? "swap-" : "writes-") +
                                         (busy ? "busy-" : "quiet-") + theme + ".png";
                EXPECT_TRUE(saveRender(*app.window, folder / name));
            }
            // A click on a row picks its stream: the list opens it and the river lifts it.
            if (busy) {
                app.window->setPage(Page::writes);
                settle();
                QWidget* row = app.window->pageView()->findChild<QWidget*>("row:ffmpeg");
                ASSERT_NE(row, nullptr);
                QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton,
                                  Qt::NoModifier);
                QCoreApplication::sendEvent(row, &press);
                settle();
                const auto* picked = app.window->pageView()->findChild<QWidget*>("row:ffmpeg");
                ASSERT_NE(picked, nullptr);
                EXPECT_EQ(picked->accessibleDescription(), "selected");
            }
        }
    }
}

// "Delete all" removes the two writes files and empties the history, while sampling goes on.
TEST(AppPages, DeleteAllAlsoDeletesTheWritesHistory)
{
    TestSupport::TemporaryFolder folder;
    World clockHolder;
    AppWrites writes(AppWrites::Services{&clockHolder.clock, &clockHolder.clock, utc(),
                                         std::make_shared<const Platform::MacProgramLocations>(), [] { return 30; }},
                     AppWritesFiles::inFolder(folder.path()), true);
    writes.record({clockHolder.clock.now(), {{7, 1, "/usr/local/bin/tool", 0}}, std::nullopt}, 30);
    writes.record({clockHolder.clock.now() + std::chrono::seconds(30), {{7, 1, "/usr/local/bin/tool", 5000}}, std::nullopt}, 30);
    writes.save(clockHolder.clock.now(), 30);
    ASSERT_TRUE(std::filesystem::exists(folder / "writes-slots.json"));
    ASSERT_FALSE(writes.history().slots().empty());

    App app;
    DriveSettingsStore adapter(*app.store, app.world.home / "data" / "readings.json", &writes);
    EXPECT_EQ(adapter.writesFiles(), (std::vector<std::filesystem::path>{folder / "writes-slots.json", folder / "writes-days.json"}));
    EXPECT_TRUE(DataDeletion::deleteAll(adapter).empty());
    EXPECT_FALSE(std::filesystem::exists(folder / "writes-slots.json"));
    EXPECT_EQ(writes.history(), DriveKit::WriteHistory());
    EXPECT_FALSE(writes.latest());
}
