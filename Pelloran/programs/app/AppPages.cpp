#include "Pelloran/programs/app/AppPages.h"
#include "Pelloran/programs/app/PageClock.h"

#include "Pelloran/views/overview/DriveCards.h"

#include "Pelloran/views/about/AboutPage.h"
#include "Pelloran/views/scanviews/SurfaceScanCard.h"
#include "Pelloran/rules/sharemodel/ShareFormat.h"

#include "Pelloran/views/selftest/SelfTestCard.h"
#include "Pelloran/rules/benchmark/BenchmarkFolders.h"
#include "Pelloran/rules/benchmark/BenchmarkLog.h"
#include "Pelloran/rules/benchmark/BenchmarkModel.h"
#include "Pelloran/views/benchviews/BenchmarkLinkHook.h"
#include "Pelloran/views/benchviews/BenchmarkSection.h"
#include "Pelloran/views/desktop/NotificationPermission.h"
#include "Pelloran/views/healthpage/HealthDataView.h"
#include "Pelloran/views/healthpage/ReadoutView.h"
#include "Pelloran/views/healthpage/ScoreBreakdown.h"
#include "Pelloran/views/healthpage/VolumesCard.h"
#include "Pelloran/views/overview/LastBenchmarkRow.h"
#include "Pelloran/views/reportpage/ReportPage.h"
#include "Pelloran/rules/catalog/PelloranText.h"
#include "Pelloran/rules/scan/ScanLog.h"
#include "Pelloran/views/share/SharePanel.h"
#include "Pelloran/views/forecastpage/ForecastPage.h"
#include "Pelloran/views/historypage/HistoryPage.h"
#include "Pelloran/views/kit/FileChooserColumns.h"
#include "Pelloran/views/actionviews/DriveActionsView.h"
#include "Pelloran/views/overview/OverviewPage.h"
#include "Pelloran/views/settingspage/SettingsDialogs.h"
#include "Pelloran/views/settingspage/SettingsPage.h"
#include "Pelloran/state/shell/Notifier.h"
#include "Pelloran/state/shell/Prefs.h"
#include "Pelloran/views/window/RenderRun.h"
#include "Pelloran/views/writespages/SwapPage.h"
#include "Pelloran/views/writespages/WritesPage.h"

#include <QtCore/QMetaObject>
#include <QtGui/QAccessible>
#include <QtCore/QPointer>
#include <QtCore/QUrl>
#include <QtGui/QDesktopServices>
#include <QtWidgets/QApplication>
#include <QtWidgets/QFileDialog>

#include <algorithm>
#include <memory>

namespace Pelloran {

namespace {

LiveSpeed live(const Speed& speed) { return LiveSpeed{speed.read, speed.write}; }

// How many of a drive's latest readings the overview's checks card lists.
constexpr std::size_t checksCardReadings = 4;

template <typename Map>
const typename Map::mapped_type* lookUp(const Map& map, const std::string& key)
{
    const auto found = map.find(key);
    return found == map.end() ? nullptr : &found->second;
}

// Counts an overview page as one live viewer of the store while any of its
// activity cards is on screen. A rebuild replaces the card: the count is
// kept over it, so the sampler is not stopped and restarted (which would
// forget the last counters and show 0 for a second).
class LiveViewing {
public:
    explicit LiveViewing(DriveStore& store) : store_(store) {}
    ~LiveViewing() { release(); }
    LiveViewing(const LiveViewing&) = delete;
    LiveViewing& operator=(const LiveViewing&) = delete;

    void cardSeen(bool seen)
    {
        cards_ = seen ? cards_ + 1 : std::max(cards_ - 1, 0);
        if (cards_ > 0 && !holding_) {
            holding_ = true;
            store_.addLiveViewer();
        } else if (cards_ == 0 && !rebuilding_) {
            release();
        }
    }
    // Around a rebuild; a new card shows from the event loop, so the count is
    // settled only after the events already posted.
    void rebuild(QWidget& page, const std::function<void()>& work, const std::shared_ptr<LiveViewing>& self)
    {
        rebuilding_ = true;
        work();
        rebuilding_ = false;
        if (cards_ > 0 || !holding_) return;
        QMetaObject::invokeMethod(
            &page,
            [weak = std::weak_ptr<LiveViewing>(self)] {
                if (auto viewing = weak.lock(); viewing && viewing->cards_ == 0) viewing->release();
            },
            Qt::QueuedConnection);
    }

private:
    void release()
    {
        if (!holding_) return;
        holding_ = false;
        store_.removeLiveViewer();
    }

    DriveStore& store_;
    int cards_ = 0;
    bool holding_ = false;
    bool rebuilding_ = false;
};

bool feedsOverview(DriveStore::Field field)
{
    using Field = DriveStore::Field;
    switch (field) {
    case Field::allDrives:
    case Field::speeds:
    case Field::history:
    case Field::peaks:
    case Field::lastRefresh:
    case Field::system:
    case Field::readings:
    case Field::usbUnreturned:
    case Field::usbApprovals: return true;
    default: return false;
    }
}

// The benchmark's folder chooser: folders only, no new folder, opening at the
// drive's volume; it answers on the main thread once closed. It stands over
// `window` (the page's main window), raised and active: the window may be on
// screen without being the active one (a later launch brought it forward),
// and a chooser of no window could open behind it, where a Return meant for
// the window would accept the volume's folder unseen.
void chooseBenchmarkFolder(QWidget* window, const BenchmarkModel::FolderRequest& request,
                           std::function<void(std::optional<std::filesystem::path>)> done)
{
    auto* dialog = new QFileDialog(window, QString::fromStdString(request.message));
    // Qt's own chooser, whose every word comes from our catalogs (QtWords),
    // in the running language whatever the desktop's chooser speaks.
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly);
    dialog->setOption(QFileDialog::ReadOnly);
    dialog->setLabelText(QFileDialog::Accept, QString::fromStdString(request.prompt));
    if (request.startFolder) dialog->setDirectory(QString::fromStdString(request.startFolder->string()));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    FileChooserColumns::fit(*dialog);
    QObject::connect(dialog, &QFileDialog::finished, dialog, [dialog, done = std::move(done)](int result) {
        const QStringList chosen = dialog->selectedFiles();
        if (result != QDialog::Accepted || chosen.isEmpty()) {
            done(std::nullopt);
            return;
        }
        done(std::filesystem::path(chosen.front().toStdString()));
    });
    if (window) {
        window->raise();
        window->activateWindow();
    }
    dialog->open();
    dialog->raise();
    dialog->activateWindow();
}

// Tells screen readers a sentence, as an alert of the active window.
void announceToScreenReaders(const std::string& words)
{
    QWidget* window = QApplication::activeWindow();
    if (!window || !QAccessible::isActive()) return;
    window->setAccessibleDescription(QString::fromStdString(words));
    QAccessibleEvent event(window, QAccessible::Alert);
    QAccessible::updateAccessibility(&event);
}

// A benchmark model whose reports come back on the main thread; its folder
// chooser stands over the window of `page` (set once the page is made),
// `folders` (none: this computer's) say where a folder lies, and a finished
// run is filed as its drive's among `listedDrives`.
std::shared_ptr<BenchmarkModel> hostBenchmarkModel(std::shared_ptr<QPointer<QWidget>> page,
                                                   std::shared_ptr<BenchmarkFolders> folders,
                                                   std::function<std::vector<DriveSummary>()> listedDrives)
{
    const auto post = [](BenchmarkModel::Task task) {
        QMetaObject::invokeMethod(qApp, std::move(task), Qt::QueuedConnection);
    };
    const auto pick = [page](const BenchmarkModel::FolderRequest& request,
                             std::function<void(std::optional<std::filesystem::path>)> done) {
        chooseBenchmarkFolder(*page ? (*page)->window() : nullptr, request, std::move(done));
    };
    auto benchServices = BenchmarkModel::Services::host(post, pick);
    if (folders) benchServices.folders = std::move(folders);
    benchServices.listedDrives = std::move(listedDrives);
    return BenchmarkModel::create(std::move(benchServices));
}

// The activity card's benchmark panel and its row of the last benchmark.
void addBenchmarkActions(OverviewActions& actions, const AppPageServices& services, ColorScheme scheme)
{
    // A benchmark is shared as its card, from the finished run and from the
    // drive's last result; a result with nothing to say gets no button.
    const auto benchmarkShare = [scheme](std::string label) {
        return [scheme, label = std::move(label)](const SavedBenchmark& saved, QWidget* host) -> QWidget* {
            auto item = ShareItem::benchmark(saved);
            if (!item) return nullptr;
            return new ShareControl([item = *item] { return item; }, label, scheme, ShareActions::host(), host);
        };
    };
    actions.lastBenchmark = [scheme, share = benchmarkShare(text("Share last result…"))](const SavedBenchmark& saved,
                                                                                         QWidget* host) -> QWidget* {
        return new LastBenchmarkRow(saved, Palette(scheme), share, host);
    };
    BenchViewHooks benchHooks;
    benchHooks.shareControl = benchmarkShare(text("Share result…"));
    benchHooks.now = [&clock = services.clock] { return clock.now(); };
    benchHooks.announce = [](const std::string& words) { announceToScreenReaders(words); };
    actions.benchmarkPanel = [scheme, benchHooks](const std::shared_ptr<BenchmarkModel>& bench,
                                                  const DriveSummary& shown, QWidget* host) -> QWidget* {
        return new BenchmarkSection(bench, shown, scheme, benchHooks, std::nullopt, host);
    };
}

QWidget* makeOverview(const AppPageServices& services, const DriveSummary& drive, QWidget* parent)
{
    DriveStore& store = services.store;
    auto viewing = std::make_shared<LiveViewing>(store);
    OverviewActions actions;
    if (services.go) {
        actions.go = [go = services.go](OverviewLink link) { go(pageFor(link)); };
    }
    actions.liveViewer = [viewing](bool seen) { viewing->cardSeen(seen); };
    actions.openBackupSettings = backupSettingsOpener(Support::Localization::wording());
    const ColorScheme scheme = services.scheme();
    actions.readout = [&store, scheme, handOver = services.systemHasUSBHandOver](const OverviewInput& input,
                                                                                   QWidget* host) -> QWidget* {
        Readout::Facts facts;
        facts.recentMax = [&store, drive = input.drive] { return store.recentReadings(drive); };
        facts.usbAccessAvailable = input.usbAvailable;
        facts.systemHasUSBHandOver = handOver;
        return new ReadoutView(input.drive, facts, scheme, host);
    };
    actions.volumes = [scheme](const OverviewInput& input, QWidget* host) -> QWidget* {
        return new VolumesCard(input.drive, input.lowSpacePercent, scheme, host);
    };
    actions.driveActions = [&store, scheme](const OverviewInput& input, QWidget* host) -> QWidget* {
        return new DriveActionsView(store, input.drive.listKey(), scheme, host);
    };
    actions.scoreInfo = [scheme](const DriveSummary& shown, QWidget* dial) -> QWidget* {
        return new ScoreInfoButton(shown, scheme, dial);
    };
    addBenchmarkActions(actions, services, scheme);
    actions.listedDrives = [&store] { return store.allDrives(); };
    auto benchHost = std::make_shared<QPointer<QWidget>>();
    auto bench = hostBenchmarkModel(benchHost, services.benchmarkFolders, actions.listedDrives);
    auto* page = new OverviewPage(overviewInput(store, services.prefs, drive, services.clock.now()), scheme,
                                  actions, bench, parent);
    *benchHost = page;
    page->setRenderRun(RenderRun::active());
    // A benchmark link for this drive offers its benchmark when the page shows, or at once while it does.
    new BenchmarkLinkHook(*page, drive, bench, BenchmarkLinks::shared(), [&clock = services.clock] { return clock.now(); });

    // The drive is followed by its row: a refresh replaces its summary in place.
    const auto rebuild = [&store, &prefs = services.prefs, &clock = services.clock, page = QPointer<OverviewPage>(page),
                          viewing] {
        if (!page) return;
        const auto current = DriveSummary::listedAs(store.allDrives(), page->input().drive.listKey());
        if (!current) return;
        viewing->rebuild(*page, [&] { page->setInput(overviewInput(store, prefs, *current, clock.now())); }, viewing);
    };
    // Changes are followed on the next turn of the event loop, all of one turn
    // in one rebuild: a change can come from inside the page's own handling
    // (a card coming on screen starts the store's sampling), and the page must
    // never take its widgets down while Qt is still showing or painting them.
    auto pending = std::make_shared<bool>(false);
    const auto update = [page = QPointer<OverviewPage>(page), pending, rebuild] {
        if (!page || *pending) return;
        *pending = true;
        QMetaObject::invokeMethod(
            page,
            [pending, rebuild] {
                *pending = false;
                rebuild();
            },
            Qt::QueuedConnection);
    };
    const auto storeObserver = store.observe([update](DriveStore::Field field) {
        if (feedsOverview(field)) update();
    });
    const auto prefsObserver = services.prefs.observe([update](Prefs::Setting) { update(); });
    if (services.scheduler) followTheClock(*services.scheduler, *page, update);
    QObject::connect(page, &QObject::destroyed, [&store, &prefs = services.prefs, storeObserver, prefsObserver] {
        store.removeObserver(storeObserver);
        prefs.removeObserver(prefsObserver);
    });
    return page;
}

// What a shared document of the drive draws on, as the app knows it now.
ReportPage::ContextFor shareContextFor(const AppPageServices& services)
{
    return [&store = services.store, &clock = services.clock](const DriveSummary& drive) {
        return ShareContext::make(drive, store.readings(drive), store.lastRefresh(), BenchmarkLog::shared()->savedFor(drive, store.allDrives()),
                                  ScanLog::shared()->lastScan(drive, store.allDrives()), clock.now());
    };
}

QWidget* makeHealthData(const AppPageServices& services, const DriveSummary& drive, QWidget* parent)
{
    DriveStore& store = services.store;
    HealthDataServices pageServices;
    pageServices.defaults = &services.prefs.defaults();
    // The self-test card, for a drive whose ATA SMART is read live, and the
    // surface-scan card, for a USB drive where the hand-over is offered (the
    // page offers each only then).
    pageServices.usbHandOverOffered = [&store](const DriveSummary& shown) { return store.usbHandOverOffered(shown); };
    // A scan that runs, or whose result is kept, keeps its card however the page was reached.
    pageServices.scanHeld = [&store](const DriveSummary& shown) { return store.usbScan(shown).has_value(); };
    pageServices.surfaceScanCard = [&store, scheme = services.scheme, inTray = services.inTray,
                                    onLauncher = services.launcherShowsProgress](const DriveSummary& shown,
                                                                                  QWidget* holder) -> QWidget* {
        SurfaceScanCard::ProgressPlaces places;
        places.inTray = inTray ? inTray() : true;
        places.onLauncher = onLauncher ? onLauncher() : true;
        return new SurfaceScanCard(store, shown, scheme(), holder, places);
    };
    if (SelfTestRunner* runner = services.selfTests) {
        pageServices.selfTestCard = [runner, scheme = services.scheme](const DriveSummary& shown, QWidget* holder) -> QWidget* {
            return new SelfTestCard(*runner, shown, scheme(), holder);
        };
        pageServices.selfTestHeld = [runner](const DriveSummary& shown) {
            const ListKey key = SelfTestRunner::runKey(shown);
            return runner->runs().count(key) > 0 || runner->finished().count(key) > 0 || runner->problems().count(key) > 0;
        };
    }
    // Both cards follow a newer value of their drive in place.
    pageServices.followCard = [](QWidget* card, const DriveSummary& shown) {
        if (auto* scan = dynamic_cast<SurfaceScanCard*>(card)) scan->setDrive(shown);
        else if (auto* test = dynamic_cast<SelfTestCard*>(card)) test->setDrive(shown);
    };
    // The header's Share button makes the drive's Disk Health from the
    // drive's summary as it stands when the panel opens.
    const ColorScheme scheme = services.scheme();
    pageServices.shareControl = [&store, contextFor = shareContextFor(services), &clock = services.clock,
                                 scheme](const DriveSummary& shown, QWidget* host) -> QWidget* {
        const auto item = [&store, contextFor, &clock, scheme, shown] {
            const DriveSummary current = DriveSummary::listedAs(store.allDrives(), shown.listKey()).value_or(shown);
            return ShareItem::diskHealth(current, contextFor(current), scheme, clock.now());
        };
        return new ShareControl(item, text("Share Disk Health…"), scheme, ShareActions::host(), host);
    };
    auto* page = new HealthDataView(drive, std::nullopt, services.scheme(), pageServices, parent);
    // The drive is followed by its row: a refresh replaces its summary in place.
    const auto observer = store.observe([&store, page = QPointer<HealthDataView>(page)](DriveStore::Field field) {
        if (!page || field != DriveStore::Field::allDrives) return;
        if (const auto current = DriveSummary::listedAs(store.allDrives(), page->drive().listKey())) page->setDrive(*current);
    });
    QObject::connect(page, &QObject::destroyed, [&store, observer] { store.removeObserver(observer); });
    return page;
}

// Builds a drive page from the store and keeps it up to date: `update` runs
// when the readings, the drive list or a setting the page reads changes.
template <typename PageType>
void followStore(const AppPageServices& services, PageType* page, bool followsKeepDays,
                 std::function<void(PageType&, const DriveSummary&)> update)
{
    DriveStore& store = services.store;
    const auto refresh = [&store, page = QPointer<PageType>(page), update] {
        if (!page) return;
        // The page's drive is followed by its row (a refresh replaces the
        // summary in place); nothing once it has gone.
        if (const auto drive = DriveSummary::listedAs(store.allDrives(), page->drive().listKey())) update(*page, *drive);
    };
    const auto storeObserver = store.observe([refresh](DriveStore::Field field) {
        if (field == DriveStore::Field::readings || field == DriveStore::Field::allDrives) refresh();
    });
    const auto prefsObserver = services.prefs.observe([refresh, followsKeepDays](Prefs::Setting setting) {
        if (followsKeepDays && setting == Prefs::Setting::keepDays) refresh();
    });
    QObject::connect(page, &QObject::destroyed, [&store, &prefs = services.prefs, storeObserver, prefsObserver] {
        store.removeObserver(storeObserver);
        prefs.removeObserver(prefsObserver);
    });
}

std::shared_ptr<const DriveKit::Calendar> userCalendar()
{
    return std::make_shared<const DriveKit::ZonedCalendar>(DriveKit::ZonedCalendar::current());
}

QWidget* makeHistory(const AppPageServices& services, const DriveSummary& drive, QWidget* parent)
{
    // The store, the settings and the clock outlive every page; the services value may not.
    const auto input = [&store = services.store, &prefs = services.prefs, &clock = services.clock](const DriveSummary& shown) {
        return HistoryInput{shown, store.readings(shown), prefs.keepDays(), clock.now()};
    };
    auto* page = new HistoryPage(input(drive), services.scheme(), userCalendar(), parent);
    followStore<HistoryPage>(services, page, true,
                             [input](HistoryPage& shown, const DriveSummary& current) { shown.setInput(input(current)); });
    return page;
}

QWidget* makeForecast(const AppPageServices& services, const DriveSummary& drive, QWidget* parent)
{
    const auto input = [&store = services.store, &clock = services.clock](const DriveSummary& shown) {
        return ForecastInput{shown, store.readings(shown), clock.now()};
    };
    auto* page = new ForecastPage(input(drive), services.scheme(), userCalendar(), services.clock, parent);
    followStore<ForecastPage>(services, page, false,
                              [input](ForecastPage& shown, const DriveSummary& current) { shown.setInput(input(current)); });
    return page;
}

QWidget* makeReport(const AppPageServices& services, const DriveSummary& drive, QWidget* parent)
{
    auto* page = new ReportPage(drive, shareContextFor(services), services.scheme(), ShareActions::host(), parent);
    followStore<ReportPage>(services, page, false,
                            [](ReportPage& shown, const DriveSummary& current) { shown.setDrive(current); });
    return page;
}

QWidget* makeSettings(const AppPageServices& services, QWidget* parent)
{
    // The page's helpers live as long as the page: its destructor still speaks to them.
    auto settingsStore = std::make_shared<DriveSettingsStore>(services.store, services.readingsFile, services.writes);
    auto dialogs = std::make_shared<HostSettingsDialogs>(parent);
    std::function<Platform::NotificationAuthorization()> authorization;
    std::function<void()> request;
    if (auto* notifications = services.notifications) {
        authorization = [notifications] { return notifications->authorizationStatus(); };
        request = [notifications] { (void)notifications->requestAuthorization(); };
    }
    // Through the notifier, a notification held back for the answer is delivered or dropped by it.
    if (auto* notifier = services.notifier) request = [notifier] { (void)notifier->requestPermission(); };
    // The USB rows follow the hand-over's switch as it stands when the page is made.
    SettingsPage::Services pageServices{services.prefs,
                                        *settingsStore,
                                        *dialogs,
                                        services.store.usbAccessAvailable(),
                                        std::move(authorization),
                                        std::move(request),
                                        services.notificationSettings,
                                        services.groupDefaults,
                                        services.restart,
                                        services.updater,
                                        services.updateWebsite};
    pageServices.inTray = services.inTray ? services.inTray() : true;
    auto* page = new SettingsPage(std::move(pageServices), services.scheme(), parent);
    // The desktop's answer changes (its notification server came or went): the page shows it.
    if (services.permission) {
        QObject::connect(services.permission, &NotificationPermission::changed, page,
                         [page] { page->refreshNotificationStatus(); });
    }
    QObject::connect(page, &QObject::destroyed, [settingsStore, dialogs]() mutable {
        settingsStore.reset();
        dialogs.reset();
    });
    return page;
}

} // namespace

DriveSettingsStore::DriveSettingsStore(DriveStore& store, std::filesystem::path readingsFile, AppWrites* writes)
    : store_(store), readingsFile_(std::move(readingsFile)), writes_(writes)
{
    observer_ = store_.observe([this](DriveStore::Field field) {
        using Field = DriveStore::Field;
        if (field != Field::allDrives && field != Field::readings && field != Field::usbApprovals) return;
        if (changed_) changed_();
    });
}

DriveSettingsStore::~DriveSettingsStore() { store_.removeObserver(observer_); }

std::vector<std::filesystem::path> DriveSettingsStore::writesFiles() const
{
    if (!writes_ || !writes_->files()) return {};
    return {writes_->files()->slots, writes_->files()->days};
}

OverviewInput overviewInput(const DriveStore& store, const Prefs& prefs, const DriveSummary& drive, Support::Date now)
{
    OverviewInput input;
    input.drive = drive;
    input.lastRefresh = store.lastRefresh();
    input.now = now;
    if (const auto* speed = lookUp(store.speeds(), drive.bsdName)) input.speed = live(*speed);
    if (const auto* peak = lookUp(store.peaks(), drive.bsdName)) input.peak = live(*peak);
    if (const auto* history = lookUp(store.history(), drive.bsdName)) {
        const std::size_t keep = std::min(history->size(), DriveStore::historyLength);
        for (auto sample = history->end() - static_cast<std::ptrdiff_t>(keep); sample != history->end(); ++sample) {
            input.history.push_back(live(*sample));
        }
    }
    input.system = store.system();
    // The checks card shows the drive's last four readings: only those are
    // taken, newest last, so a long history is not copied on every update.
    const auto& all = store.readings();
    const SameDrive same(store.allDrives());
    for (auto reading = all.rbegin(); reading != all.rend() && input.readings.size() < checksCardReadings; ++reading) {
        if (reading->isOf(drive, same)) input.readings.push_back(*reading);
    }
    std::reverse(input.readings.begin(), input.readings.end());
    input.lowSpacePercent = prefs.lowSpacePercent();
    input.checkMinutes = prefs.checkMinutes();
    input.autoCheckUSB = prefs.autoCheckUSB();
    input.approvedUSB = store.usbApprovals().approved;
    input.usbAvailable = store.usbHandOverOffered(drive);
    input.away = store.isAway(drive);
    input.benchmarkOtherDrivesBytes = store.benchWrites().otherDrives;
    return input;
}

std::function<void()> backupSettingsOpener(Support::Wording wording)
{
    if (wording != Support::Wording::mac) return {};
    // Opened without checking the result: nothing is reported when the pane does not open.
    return [] { QDesktopServices::openUrl(QUrl(QString::fromLatin1(timeMachineSettingsLink))); };
}

Page pageFor(OverviewLink link)
{
    switch (link) {
    case OverviewLink::swap: return Page::swap;
    case OverviewLink::forecast: return Page::forecast;
    case OverviewLink::healthData: return Page::healthData;
    case OverviewLink::report: return Page::report;
    }
    return Page::overview;
}

MainWindow::PageFactory appPageFactory(AppPageServices services)
{
    return [services = std::move(services)](Page page, const DriveSummary& drive, QWidget* parent) -> QWidget* {
        switch (page) {
        case Page::overview: return makeOverview(services, drive, parent);
        case Page::swap: return new SwapPage(services.store, services.scheme(), services.calendar, parent);
        case Page::writes: {
            if (!services.writes) return nullptr;
            return new WritesPage(WritesPage::Services{services.store, *services.writes, services.writeNames,
                                                       [&clock = services.clock] { return clock.now(); }, services.calendar},
                                  drive, services.scheme(), parent);
        }
        case Page::healthData: return makeHealthData(services, drive, parent);
        case Page::history: return makeHistory(services, drive, parent);
        case Page::forecast: return makeForecast(services, drive, parent);
        case Page::report: return makeReport(services, drive, parent);
        default: return nullptr;
        }
    };
}

MainWindow::DrivelessPageFactory appDrivelessPageFactory(AppPageServices services)
{
    return [services = std::move(services)](Page page, QWidget* parent) -> QWidget* {
        switch (page) {
        case Page::settings: return makeSettings(services, parent);
        case Page::about: {
            // The same version and build the shared documents print.
            const AppVersion version = AppVersion::current();
            AboutPage::Services about;
            about.info = {{"CFBundleShortVersionString", version.version}, {"CFBundleVersion", version.build}};
            about.usbHandOver = services.store.usbAccessAvailable();
            // Whether a mail program opens, and which, is the desktop's affair.
            about.openURL = [](const QUrl& link) { QDesktopServices::openUrl(link); };
            return new AboutPage(services.scheme(), std::move(about), parent);
        }
        default: return nullptr;
        }
    };
}

QWidget* appActivityCard(const AppPageServices& services, const DriveSummary& drive,
                         const std::shared_ptr<BenchmarkModel>& bench, QWidget* parent)
{
    OverviewActions actions;
    const ColorScheme scheme = services.scheme();
    addBenchmarkActions(actions, services, scheme);
    return makeActivityCard(overviewInput(services.store, services.prefs, drive, services.clock.now()), scheme, actions,
                            bench, parent);
}

} // namespace Pelloran
