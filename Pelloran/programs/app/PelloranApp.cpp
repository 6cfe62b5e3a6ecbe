#include "Pelloran/programs/app/PelloranApp.h"

#include "Pelloran/rules/benchmark/BenchmarkFolders.h"
#include "Pelloran/rules/benchmark/BenchmarkLinks.h"

#include "Pelloran/views/writespages/UndefQtSlotsForWrites.h"

#include "DriveKit/discovery/ShownMachine.h"
#include "Pelloran/programs/app/AppPages.h"
#include "Pelloran/programs/app/AppStoreEnvironment.h"
#include "Pelloran/programs/app/DockWindows.h"
#include "Pelloran/programs/app/FirstFrame.h"
#include "Pelloran/programs/app/PelloranAppInternal.h"
#include "Pelloran/programs/app/QuitSignals.h"
#include "Pelloran/programs/app/ScanHook.h"
#include "Pelloran/views/globe/GlobeFrames.h"
#include "Pelloran/programs/app/ShownScheme.h"
#include "Pelloran/programs/app/StoreRequestTarget.h"
#include "Pelloran/programs/app/StoreScans.h"
#include "Pelloran/programs/app/StoreWindowModel.h"
#include "Pelloran/views/arrival/ArrivalPresenter.h"
#include "Pelloran/views/arrival/AssignPresenter.h"
#include "Pelloran/rules/benchmark/TestFileCleanup.h"
#include "Pelloran/rules/benchmark/TestFileJournal.h"
#include "Pelloran/rules/catalog/PelloranText.h"
#include "Pelloran/views/kit/ColorScheme.h"
#include "Pelloran/state/launch/DisplayCheck.h"
#include "Pelloran/views/desktop/DesktopSettings.h"
#include "Pelloran/views/kit/ReducedMotion.h"
#include "Pelloran/views/kit/StyledMenu.h"
#include "Pelloran/views/scenes/AppCommands.h"
#include "Pelloran/rules/selftestmodel/SelfTestRunner.h"
#include "Pelloran/state/launch/RootCheck.h"
#include "Pelloran/views/scenes/NotificationPrimer.h"
#include "Pelloran/views/scenes/QuitDuringScanAlert.h"
#include "Pelloran/state/shell/AppDelegate.h"
#include "Pelloran/views/kit/LanguageLook.h"
#include "Pelloran/state/shell/AppLanguage.h"
#include "Pelloran/state/shell/AppRestart.h"
#include "Pelloran/state/shell/WidgetChannel.h"
#include "Pelloran/state/intents/EjectRequests.h"
#include "Pelloran/state/shell/AppRequests.h"
#include "Pelloran/state/shell/DockPolicy.h"
#include "Pelloran/rules/scan/ScanDockTile.h"
#include "Pelloran/views/scanviews/ScanGlobeView.h"
#include "Pelloran/state/shell/InstanceChannel.h"
#include "Pelloran/state/shell/LaunchFacts.h"
#include "Pelloran/state/shell/Notifier.h"
#include "Pelloran/state/shell/Prefs.h"
#include "Pelloran/state/shell/RandomIdentifier.h"
#include "Pelloran/state/shell/SingleInstance.h"
#include "Pelloran/state/shell/UpdateRules.h"
#include "Pelloran/state/shell/Updater.h"
#include "Pelloran/state/shell/WidgetLinkInbox.h"
#include "Pelloran/state/store/DriveStore.h"
#include "Pelloran/state/storeview/StoreSignals.h"
#include "Pelloran/views/window/MainWindow.h"
#include "Pelloran/views/window/Page.h"
#include "Pelloran/views/window/Sky.h"
#include "Pelloran/rules/writesmodel/AppWrites.h"
#include "Pelloran/rules/writesmodel/AppWritesFiles.h"
#include "Pelloran/rules/writesmodel/WritesHelperClient.h"
#include "Pelloran/rules/writesmodel/WritesRiver.h"
#include "DriveKit/writes/WritesServiceChannel.h"
#include "Platform/pointer/XInputOutsideClicks.h"
#include "Platform/processes/ProgramLocations.h"
#include "Platform/Machine.h"
#include "Platform/OperatingSystem.h"
#include "Platform/Paths.h"
#include "Platform/defaults/UserDefaults.h"
#include "Platform/dock/MachineDock.h"

#include <QtCore/QTimer>
#include <QtGui/QGuiApplication>
#include <QtGui/QAction>
#include <QtWidgets/QApplication>

#include <filesystem>
#include <cstdio>
#include <memory>
#include <stop_token>
#include <string>
#include <vector>

namespace Pelloran {

int PelloranApp::main(int argc, char** argv, const std::filesystem::path& standInMachine)
{
    using namespace PelloranAppParts;
    // Before anything is read or written in the user's folders.
    if (const auto problem = RootCheck::processProblem()) {
        std::fprintf(stderr, "%s\n", problem->c_str());
        return RootCheck::exitStatus;
    }
    const std::vector<std::string> arguments(argv, argv + argc);
    const LaunchFacts facts = LaunchFacts::from(arguments);
    Support::SystemClock& clock = Support::SystemClock::shared();
    // The language chosen in Settings, before any text is looked up.
    Platform::UserDefaults defaults(Platform::UserDefaults::standardPath(), clock);
    AppLanguage::applyAtLaunch(defaults);

    // A scan film is drawn off screen and ends the process before any lock, store or window.
    if (const auto status = renderScanFilmLaunch(argc, argv, arguments, standInMachine)) return *status;

    const auto choice = chooseMachine(standInMachine);
    if (!choice) return 1;
    const Platform::Machine machine = choice->machine;
    const auto machineNote = DriveKit::shownMachineNote(*choice);
    if (machineNote) appLog().notice("{}", *machineNote);

    SingleInstance instance(facts, SingleInstance::lockPath(), clock);
    if (instance.anotherInstance()) return handOver(arguments);
    if (!instance.problem().empty()) {
        const auto line = formatted("pelloran: the single-instance lock cannot be used (%@); running anyway",
                                    {instance.problem()});
        std::fprintf(stderr, "%s\n", line.c_str());
    }

    if (const auto status = runHooks(arguments, machine)) return *status;
    if (const auto problem = pageArgumentProblem(arguments)) appLog().error("{}", *problem);

    if (const auto problem = DisplayCheck::problem(DisplayCheck::processEnvironment())) {
        std::fprintf(stderr, "%s\n", problem->c_str());
        return 2;
    }

    // Test files that benchmarks of earlier runs left behind (a killed process
    // cannot clean up); each removal is logged.
    TestFileJournal::shared()->sweep();

    QApplication application(argc, argv);
    LanguageLook::apply();
    QApplication::setApplicationName(QStringLiteral("Pelloran"));
    if (const auto status = runScanHook(arguments, machine)) return *status;
    ScanGlobeView::drawOnShareCards();
    // Every request to quit goes through the quit path once the delegate
    // exists (set below); until then a quit is a plain one.
    std::function<void()> quitPath = [] { QApplication::quit(); };
    // A termination signal quits through the same path, asking no one: the
    // session or the terminal that sent it is ending.
    std::function<void()> signalQuit = [] { QApplication::quit(); };
    QuitSignals quitSignals([&signalQuit] { signalQuit(); });
    // Asked to stop once the event loop has ended: every USB device still
    // taken over is given up on and given back, and nothing waits for a drive
    // to return, so the program ends in a bounded time. (Held on the heap:
    // inlined into this long function, its constructor trips a false
    // "may be used uninitialized" in GCC 12.)
    const auto programEnding = std::make_unique<std::stop_source>();
    if (!quitSignals.problem().empty()) {
        appLog().error("termination signals end the process without the quit path: {}", quitSignals.problem());
    }
    // Installed after the quit handler, so a termination signal first removes
    // a running benchmark's test file, then quits through the quit path.
    TestFileCleanup::install();
    QApplication::setQuitOnLastWindowClosed(AppDelegate::shouldTerminateAfterLastWindowClosed());

    // Settings, notifications and the login item: this user's on the host,
    // kept in memory on a simulated machine so a demonstration leaves no trace
    // in the desktop.
    // The settings the widget reads too (the language chosen here).
    Platform::UserDefaults groupDefaults(Platform::UserDefaults::groupPath(), clock);
    const std::filesystem::path self = thisProgram(argv[0]);
    const DesktopServices desktopServices = DesktopServices::forMachine(machine, self);
    Platform::UserNotifications* notifications = desktopServices.notifications;
    Prefs prefs(defaults, *desktopServices.loginItem);
    // The desktop's colour scheme, which "System" follows, and its wish for less motion; both followed live.
    DesktopSettings desktop;
    setReducesMotion(!desktop.animationsEnabled());
    const auto scheme = [&prefs, &desktop] { return shownScheme(prefs.appearance(), desktop.colorScheme()); };
    // The window's backdrop, its largest picture, is drawn on a thread of its
    // own while the launch goes on (not at login, where the window may well
    // stay hidden in the tray).
    if (!facts.isLoginItemLaunch) Sky::prepare(scheme() == ColorScheme::dark);
    // Every pop-up menu in the window's theme, the ones Qt makes by itself too.
    MenuTheme menuTheme(scheme);
    // The card that asks in the application's own words before the system does,
    // at the top right of the main screen (none without a screen: the card then
    // says so, and the notifier does not wait on it); plain where nothing
    // translucent is drawn. Under a plug-in card that is up (its presenter is
    // made below), so neither hides the other.
    const ArrivalPresenter* cardAbovePrimer = nullptr;
    NotificationPrimer primer(NotificationPrimer::Environment{
        primaryScreenArea,
        [&cardAbovePrimer]() -> std::optional<QRect> {
            return cardAbovePrimer ? cardAbovePrimer->panelFrame() : std::nullopt;
        },
        scheme, drawsTranslucency});
    Notifier notifier(defaults, *notifications, clock, &primer, [] { return randomUUID(); });

    // The queue outlives the waiting thread, which posts into it.
    MainThreadQueue queue;
    Support::ThreadScheduler waiting(clock);
    PostingScheduler scheduler(waiting, queue);
    ThreadBackgroundWork background;

    // The data folder holds the drives' readings and benchmarks: this user's alone.
    if (auto folder = Platform::Paths::ensurePrivateFolder(Platform::Paths::dataFolder()); !folder.ok()) {
        appLog().error("the data folder cannot be kept private: {}", folder.error());
    }
    // The per-app writes record: this computer's history is kept in the data
    // folder, except under tests and in render runs.
    // Tells programs apart; on this computer it names the desktop's applications too.
    const auto programLocations = Platform::programLocationsFor(machine);
    std::optional<AppWritesFiles> writesFiles;
    if (!facts.isUnderTests && !facts.isRenderLaunch) writesFiles = AppWritesFiles::forMachine(machine, Platform::Paths::dataFolder());
    AppWrites writes(AppWrites::Services{&clock, &scheduler,
                                         std::make_shared<const DriveKit::ZonedCalendar>(DriveKit::ZonedCalendar::current()),
                                         programLocations,
                                         [&prefs] { return static_cast<int>(prefs.keepDays()); }},
                     std::move(writesFiles), true);
    auto writesClient = std::make_shared<WritesHelperClient>(WritesHelperClient::Options{
        DriveKit::WritesServiceChannel::socketPath(machine), WritesHelperClient::serviceBeside(self)}); // 5 s at most
    // The floating panels of a drive's arrival: the plug-in card, and on a
    // simulated Mac the hand-over guide that leads to its accessory menu (on
    // this computer Pelloran's own confirmation takes the guide's place).
    // On an X display without a compositing manager nothing translucent is
    // drawn (a transparent pixel shows black): the panels take their plain forms.
    // The primer moves below the card whenever the card comes, grows or goes.
    ArrivalPresenter arrivalPresenter(
        ArrivalPresenter::Environment{primaryScreenArea, scheme, drawsTranslucency, {}, [&primer] { primer.place(); }});
    cardAbovePrimer = &arrivalPresenter;
    // A click in another application's window lowers the guide's curtains.
    Platform::XInputOutsideClicks outsideClicks;
    AssignPresenter assignPresenter(AssignPresenter::Environment{
        screenAreas, scheme, &arrivalPresenter, {}, {}, &outsideClicks, drawsTranslucency});
    // A running scan shows on the launcher entry (made below, with the dock)
    // and keeps the application shown through the dock policy.
    ScanDockTile scanTile(nullptr, &scheduler, !facts.isUnderTests && !facts.isRenderLaunch);
    // Set once they exist, below: the store's hooks look them up when called.
    const MainWindow* mainWindow = nullptr;
    const QWidget* trayPanelWindow = nullptr;
    DockPolicy* policyForScans = nullptr;
    DriveStore* storeForHooks = nullptr;
    auto assembled = AppStoreEnvironment::make(
        machine, AppStoreEnvironment::Parts{clock, scheduler, waiting, queue, background, prefs, defaults, notifier,
                                            writes, writesClient, scanTile, assignPresenter, Platform::Paths::dataFolder(),
                                            programEnding->get_token(), facts, arguments, mainWindow, trayPanelWindow,
                                            policyForScans, storeForHooks});
    if (!assembled.ok()) {
        std::fprintf(stderr, "pelloran: %s\n", assembled.error().c_str());
        return 1;
    }
    const DriveStore::Environment& environment = assembled.value().environment;
    DriveStore store(environment, !facts.isRenderLaunch && !facts.isScanDemo);
    storeForHooks = &store;

    // The drives' own self-tests, started from the Health data page and
    // followed to their end; each end reads the drives again so the page
    // shows the drive's new log.
    SelfTestRunner::Services selfTestServices;
    // The same SMART clients as the drive store's reads, so the store's read
    // after a test finds the drive as the test left it.
    selfTestServices.drive = SelfTestRunner::Drive::forClients(assembled.value().clients);
    selfTestServices.drive.isReal = !machine.isSimulated();
    selfTestServices.drive.ended = [&store] { store.refresh({}, true); };
    selfTestServices.detached = [&background, &queue](std::function<void()> job, std::function<void()> then) {
        background.run([&queue, job = std::move(job), then = std::move(then)]() mutable {
            job();
            queue.post(std::move(then));
        });
    };
    selfTestServices.scheduler = &scheduler;
    selfTestServices.underTests = facts.isUnderTests;
    SelfTestRunner selfTests(std::move(selfTestServices));

    StoreWindowModel model(store);
    MainWindow window(model, scheme(), std::nullopt, arguments);
    prefs.setAppearanceApplier([&](Prefs::Appearance) {
        window.setColorScheme(scheme());
        primer.schemeChanged();
    });
    if (machineNote) window.setWindowTitle(QStringLiteral("Pelloran — ") + QString::fromStdString(*machineNote));
    mainWindow = &window;

    // The dock: the launcher entry on this computer's desktop, a recorder on a simulated machine.
    const std::unique_ptr<Platform::Dock> dock = Platform::dockOf(machine, [&window] {
        if (!window.isVisible()) return;
        window.raise();
        window.activateWindow();
    });
    DockPolicy dockPolicy(*dock, DockWindows::list, facts.isUnderTests, DockWindows::orderOutMainWindows);
    scanTile.setDock(dock.get());
    policyForScans = &dockPolicy;
    // After the policy: gone first, so no window event reaches a policy that is gone.
    DockWindows dockWindows;
    const auto toMain = [&dockWindows](std::function<void()> work) { dockWindows.toMain(std::move(work)); };
    Updater updater(dockPolicy, *dock, {}, toMain);

    // Where the updater's checks go, named under its Settings switch ("" while the build names no feed).
    const auto info = UpdateRules::hostInfo();
    const std::string updateHost =
        UpdateRules::secureFeedHost(info.value(UpdateRules::feedKey, std::string())).value_or(std::string());
    AppRestart restart(AppRestart::launchNewCopy, [&quitPath] { quitPath(); });
    // The tray icon is shown once it exists (below); where the desktop has no
    // tray, the window is the application's only presence.
    bool inTray = false;
    AppPageServices pageServices{
        store, prefs, clock, environment.readingsFile, scheme, [&window](Page page) { window.setPage(page); },
        notifications, &groupDefaults, [&restart] { restart.relaunch(); }, &notifier,
        desktopServices.notificationSettings.get(),
        &updater, updateHost, &writes, std::make_shared<WriteOwnerNames>([programLocations](const std::string& path) {
            return programLocations->applicationName(path);
        })};
    if (const auto system = Platform::OperatingSystem::of(machine); system.ok()) {
        pageServices.systemHasUSBHandOver = system.value().usbHandOver;
    }
    pageServices.permission = desktopServices.permission.get();
    pageServices.inTray = [&inTray] { return inTray; };
    pageServices.launcherShowsProgress = [&scanTile] { return scanTile.showsProgress(); };
    pageServices.selfTests = &selfTests;
    pageServices.benchmarkFolders = BenchmarkFolders::forMachine(machine);
    pageServices.scheduler = &scheduler;
    window.setPageFactory(appPageFactory(pageServices));
    window.setDrivelessPageFactory(appDrivelessPageFactory(pageServices));

    const auto openMainWindow = [&window, &dockPolicy] {
        dockPolicy.windowWillOpen();
        window.show();
        window.raise();
        window.activateWindow();
    };

    // Links: those of this launch, those later launches hand over, each
    // opened in the store once the handler is installed.
    WidgetLinkInbox inbox;
    AppDelegate::Hooks delegateHooks;
    delegateHooks.startUpdater = [&updater, &facts, &instance] {
        updater.start(UpdateRules::hostInfo(),
                      UpdateRules::RunFacts{facts.isUnderTests, facts.isRenderLaunch, facts.isScanDemo,
                                            instance.anotherInstance()});
    };
    // Quitting while a surface scan holds a drive asks first; the store is handed to it once started.
    QuitDuringScanAlert quitQuestion(QuitDuringScanAlert::askWithAlert, [] { QApplication::quit(); });
    const auto scansForQuit = std::make_shared<StoreScans>(store);
    delegateHooks.quitQuestion = [&quitQuestion] { return quitQuestion(); };
    AppDelegate delegate(inbox, delegateHooks);
    quitPath = [&delegate] { delegate.requestQuit([] { QApplication::quit(); }); };
    signalQuit = [&quitQuestion] {
        if (quitQuestion.withoutAsking() == AppDelegate::TerminateReply::now) QApplication::quit();
    };
    delegate.openLinks(AppDelegate::launchLinks(arguments));
    AppRequests::Hooks requestHooks;
    requestHooks.toMain = [&queue](std::function<void()> work) { queue.post(std::move(work)); };
    requestHooks.reloadAllTimelines = [] { WidgetChannel::reloadAllTimelines(); };
    AppRequests requests(prefs, clock, requestHooks);
    // The command-line front's ejects: each answered with its own outcome once the store has ejected (or refused).
    EjectRequests ejectRequests(EjectRequests::Services::forStore(
        store, [&requests](double seconds) { return requests.awaitRefresh(seconds) != nullptr; },
        [&queue](std::function<void()> work) { queue.post(std::move(work)); }, clock));
    // A later launch gives way to this copy, which comes forward with its
    // links; the command-line front asks it to eject.
    auto server = InstanceChannel::Server::open(
        InstanceChannel::socketPath(),
        [&queue, &delegate, &openMainWindow](InstanceChannel::Message message) {
            queue.post([&delegate, &openMainWindow, links = std::move(message.links)] {
                delegate.openLinks(links);
                openMainWindow();
            });
        },
        [&ejectRequests](InstanceChannel::Message message, std::shared_ptr<InstanceChannel::Reply> reply) {
            ejectRequests.serve(message, std::move(reply));
        });
    if (!server.ok()) appLog().error("later launches cannot reach this copy: {}", server.error());
    auto requestTarget = std::make_shared<StoreRequestTarget>(store);
    // The plug-in card follows the store's arrival: shown for an arriving
    // drive that is listed while the preference allows it, hidden otherwise.
    const auto arrivalObserver = store.observe([&store, &prefs, &arrivalPresenter, &openMainWindow](DriveStore::Field field) {
        if (field != DriveStore::Field::arrival) return;
        const auto arrival = store.arrival();
        if (!arrival || !prefs.showPlugCard()) {
            arrivalPresenter.hide(nullptr);
            return;
        }
        // The arriving drive's USB key tells it from a drive that shares its id.
        const auto found = DriveSummary::withID(store.drives(), arrival->driveID, arrival->listKey());
        if (!found) {
            arrivalPresenter.hide(nullptr);
            return;
        }
        arrivalPresenter.show(*found, *arrival, store, openMainWindow);
    });
    // A request to show the running scan (the tray's scan line): the main
    // window comes forward on the Health data page, whose tests tab the
    // session has chosen.
    std::int64_t scanShowsSeen = store.scanSession().showRequests();
    const auto scanShowObserver = store.scanSession().observe([&store, &window, &openMainWindow, &scanShowsSeen] {
        const auto shows = store.scanSession().showRequests();
        if (shows == scanShowsSeen) return;
        scanShowsSeen = shows;
        openMainWindow();
        window.setPage(Page::healthData);
    });
    // Visible drives changed: offer their names to the command-line front again.
    const auto driveObserver = store.observe([&requests](DriveStore::Field field) {
        if (field == DriveStore::Field::allDrives) requests.trackShortcutPhrases();
    });

    // The application's commands: About and Settings (Ctrl+, from any of its
    // windows), each opening the main window on its page.
    QAction* aboutCommand = AppCommands::about(&window, openMainWindow, [&store] { store.requestAbout(); });
    QAction* settingsCommand = AppCommands::settings(&window, openMainWindow, [&store] { store.requestSettings(); });
    window.addAction(aboutCommand);
    window.addAction(settingsCommand);
    // Ctrl+Q quits the way the tray menu's Quit does.
    window.addAction(AppCommands::quit(&window, [&quitPath] { quitPath(); }));

    // The panel a click on the tray icon opens; it goes before the store it follows.
    AppTray tray;
    if (!facts.isUnderTests) {
        inTray = tray.show({store, model, prefs, clock, scheme, openMainWindow, quitPath, aboutCommand, settingsCommand,
                            self});
        trayPanelWindow = tray.panel.get();
    }
    if (!inTray) appLog().notice("the desktop has no system tray: closing the window quits Pelloran");
    // Without a tray the window is all there is of the application: closing it quits, through the quit path.
    QObject::connect(&application, &QGuiApplication::lastWindowClosed, [&inTray, &quitPath] {
        if (!inTray) quitPath();
    });
    // The desktop's look, followed live: the colours ("System" follows the
    // desktop's scheme) and its wish for less motion.
    QObject::connect(&desktop, &DesktopSettings::changed, [&] {
        setReducesMotion(!desktop.animationsEnabled());
        window.setColorScheme(scheme());
        primer.schemeChanged();
    });

    // The frame-rate log (bench/appglobe reads it): the frames the globes
    // painted while animating, once a second.
    QTimer globeFrameLog;
    if (LaunchFacts::hasArgument(arguments, "--log-globe-frames")) {
        QObject::connect(&globeFrameLog, &QTimer::timeout, [] {
            appLog().notice("globe frames: scan {}, self-test {}", GlobeFrames::count(GlobeFrames::Globe::scan),
                            GlobeFrames::count(GlobeFrames::Globe::selfTest));
        });
        globeFrameLog.start(1000);
    }

    // The scan demonstration: one window that plays a simulated scan; closing it quits.
    if (facts.isScanDemo) QTimer::singleShot(0, [&] { openScanDemo(scanTile, dockPolicy, scheme()); });

    delegate.didFinishLaunching(facts);
    // A login-item launch keeps to the tray item (and shows its window where
    // there is no tray to keep to).
    const bool startsHidden = delegate.launchedAsLoginItem() && inTray;
    // The main window is shown at launch, as the window scene is; the step
    // below opens it only when it is not visible by then. A scan demo opens no main window.
    if (!facts.isScanDemo && !startsHidden) openMainWindow();

    // Right after launch: the dock policy starts following the windows, then the appearance is applied.
    QTimer::singleShot(0, [&] {
        dockPolicy.install([&dockWindows](DockPolicy::WindowObserver observer) { dockWindows.subscribe(std::move(observer)); },
                           toMain);
        prefs.applyAppearance();
    });

    // The start-up: the store, the links that waited, then the main window 0.3 s later.
    QTimer::singleShot(0, [&] {
        if (facts.isScanDemo) return;
        store.start();
        quitQuestion.setStore(scansForQuit);
        // A benchmark link leaves its request for the drive's page, which offers the benchmark when it shows.
        inbox.installHandler([&store, &clock](const std::string& link) {
            store.open(link, [&clock](const ListKey& row) {
                BenchmarkLinks::shared().setRequest(BenchmarkLinks::Request{row, clock.now()});
            });
        });
        requests.start(requestTarget, facts);
        QTimer::singleShot(300, [&] {
            if (startsHidden) {
                closeMainWindows();
                dockPolicy.update();
                return;
            }
            if (!window.isVisible()) openMainWindow();
            dockPolicy.update();
            if (LaunchFacts::hasArgument(arguments, "--close-main-after-launch")) {
                QTimer::singleShot(3000, [] { closeMainWindows(); });
            }
        });
    });

    // The start-up diagnostic (bench/startup times it): one line, then quit,
    // after the first frame of the main window that shows the store's first read.
    std::unique_ptr<FirstFrame> firstFrame;
    if (LaunchFacts::hasArgument(arguments, FirstFrame::quitArgument)) {
        firstFrame = std::make_unique<FirstFrame>(
            window, [&store] { return store.lastRefresh().has_value(); },
            [&store] {
                std::printf("first frame of the main window, drives listed: %zu\n", store.drives().size());
                std::fflush(stdout);
                QApplication::quit();
            });
    }

    const int status = QApplication::exec();
    programEnding->request_stop();
    // A benchmark still running stops, and its test file goes.
    TestFileCleanup::removeAll();
    prefs.setAppearanceApplier({});
    store.removeObserver(driveObserver);
    store.scanSession().unobserve(scanShowObserver);
    store.removeObserver(arrivalObserver);
    // The card and the guide follow the store: they go before it does.
    cardAbovePrimer = nullptr;
    arrivalPresenter.release();
    assignPresenter.release();
    store.clearSharedStateAndReloadWidgets(restart.isRestarting());
    return endAfterDriveWork(background, status);
}

} // namespace Pelloran
