/*
 * Turns the application's views into QImages over a store, settings and clock held in memory. The
 * constructor fills one environment, lets the caller wire a machine into it, then makes the sample
 * store and an empty writes history. For each picture, services() notes the theme and gathers
 * these objects for the page factories, and the view is built, drawn and destroyed within the same
 * call. Views point back into the stage, so the stage has to outlive them, and what a picture
 * should show must be set before it is asked for.
 */
#include "Pelloran/programs/snapshots/SnapshotStage.h"

#include "Pelloran/programs/snapshots/TextFitAudit.h"

#include "Pelloran/programs/app/AppPages.h"
#include "Pelloran/programs/app/StoreWindowModel.h"
#include "Pelloran/rules/healthdata/HealthDataTab.h"
#include "Pelloran/views/healthpage/HealthDataView.h"
#include "Pelloran/views/kit/Palette.h"
#include "Pelloran/views/menubar/MenuBarPanel.h"
#include "Pelloran/views/menubar/MenuBarPanelContent.h"
#include "Pelloran/programs/snapshots/PictureEffects.h"
#include "Pelloran/programs/snapshots/SnapshotFolder.h"
#include "Pelloran/views/widgetviews/WidgetFrame.h"
#include "Pelloran/views/window/MainWindow.h"
#include "Pelloran/views/window/WindowChrome.h"
#include "Pelloran/views/window/WindowMetrics.h"

#include <QtCore/QCoreApplication>

namespace Pelloran {

namespace {

// The store's reads run at once on the calling thread: a render run waits
// for every answer before it draws.
class InlineWork final : public BackgroundWork {
public:
    void run(std::function<void()> job) override { job(); }
};

// The words a page draws at its head, by which a window picture shows it
// holds its page: the drive's headline on the overview, the product's name
// on About, else the page's title.
QString pageHeading(Page page, const std::optional<DriveSummary>& drive)
{
    // With no drive there is no headline to look for, so the heading is empty.
    if (page == Page::overview) return drive ? QString::fromStdString(drive->title) : QString();
    if (page == Page::about) return QStringLiteral("Pelloran");
    return QString::fromStdString(title(page));
}

} // namespace

// Members are initialised in the order the header declares them, not in the order of this list.
// setup_ comes first because clock_ reads its moment from it; clock_ must precede both defaults
// and notifier_, and defaults_ and loginItem_ must precede prefs_, since each is handed on to the
// later ones.
SnapshotStage::SnapshotStage(Setup setup)
    : setup_(std::move(setup)), clock_(std::make_shared<Support::ManualClock>(setup_.now)),
      background_(std::make_unique<InlineWork>()), defaults_(std::nullopt, *clock_), groupDefaults_(std::nullopt, *clock_),
      prefs_(defaults_, loginItem_), notifications_(Platform::NotificationAuthorization::authorized),
      notifier_(defaults_, notifications_, *clock_, nullptr, [] { return std::string("snapshot"); })
{
    // One manual clock serves as both clock and scheduler. The environment takes plain pointers,
    // while the stage keeps the ownership.
    environment_.clock = clock_.get();
    environment_.scheduler = clock_.get();
    environment_.queue = &queue_;
    environment_.background = background_.get();
    environment_.prefs = &prefs_;
    environment_.defaults = &defaults_;
    environment_.notifier = &notifier_;
    // The readings stay in memory: a render run never writes the history.
    environment_.readingsFile.clear();
    environment_.windowVisible = [] { return false; };
    environment_.arguments = setup_.arguments;
    environment_.launch.isRenderLaunch = true;
    // The views offer what the application offers here: the USB hand-over
    // where the system has it, and ejecting. Nothing in a picture is ever
    // pressed, so no drive is handed over or ejected.
    environment_.usbAvailable = setup_.systemHasUSBHandOver;
    environment_.ejectDisks = [](const EjectRequest&) { return Ejector::Outcome{Ejector::Outcome::Kind::noAnswer, 0, {}}; };
    // Runs after the settings above, so the wiring can use the clock and replace any of them, and
    // before the store is made from the result.
    if (setup_.wireMachine) setup_.wireMachine(environment_);
    store_ = DriveStore::sample(environment_, setup_.sampleDrives);
    // Runs what making the store has queued, so that nothing is left pending when the first
    // picture is drawn.
    queue_.drain();
    // Gives writes_ and writeNames_ a value before services() first hands them out.
    showWrites({}, std::nullopt, std::make_shared<WriteOwnerNames>());
}

// Members go in reverse order of declaration: writes_ and store_ are destroyed before the
// environment, queue and clock they were built on.
SnapshotStage::~SnapshotStage() = default;

std::vector<DriveSummary> SnapshotStage::readDrives(bool readLiveATA)
{
    // The stage sets no reader of its own; only wireMachine can. The summaries are returned to the
    // caller, and nothing here puts them into the store.
    if (!environment_.readDrives) return {};
    return environment_.readDrives(USBReports{}, readLiveATA, DriveReadPass::Options{}).summaries;
}

void SnapshotStage::showWrites(DriveKit::WriteHistory history, std::optional<DriveKit::WriteInterval> latest,
                               std::shared_ptr<WriteOwnerNames> names)
{
    // Never started and without files: it neither samples nor saves.
    AppWrites::Services services{clock_.get(), clock_.get(),
                                 std::make_shared<const DriveKit::ZonedCalendar>(DriveKit::ZonedCalendar::current()),
                                 nullptr, {}};
    // Replaces the earlier model and destroys it. services() hands out a plain pointer to writes_,
    // so call this between pictures, not while a view built over the old one is alive.
    writes_ = std::make_unique<AppWrites>(std::move(services), std::move(history), std::move(latest));
    writeNames_ = std::move(names);
}

AppPageServices SnapshotStage::services(ColorScheme scheme)
{
    // The theme callback below reads this member each time it is asked, so a later call with
    // another theme also changes the answer that views from an earlier call get.
    scheme_ = scheme;
    // The values are matched by position, so their order must follow the members of
    // AppPageServices.
    AppPageServices services{*store_,         prefs_,          *clock_,       environment_.readingsFile,
                             [this] { return scheme_; }, [](Page) {}, &notifications_, &groupDefaults_,
                             [] {},           &notifier_,      nullptr,       nullptr,
                             {}};
    services.systemHasUSBHandOver = setup_.systemHasUSBHandOver;
    services.inTray = [] { return true; };
    services.writes = writes_.get();
    services.writeNames = writeNames_;
    return services;
}

QImage SnapshotStage::window(std::optional<Page> page, ColorScheme scheme)
{
    StoreWindowModel model(*store_);
    WindowMetrics metrics;
    // The screen area is a fixed 1920 by 1200 whatever the widget, so the window's layout does not
    // depend on a real display.
    WindowChrome chrome(metrics, WindowChrome::Environment{[](const QWidget&) { return QRect(0, 0, 1920, 1200); },
                                                           [] { return true; }});
    MainWindow window(model, scheme, page, setup_.arguments, &chrome);
    const auto pageServices = services(scheme);
    // Both factories are set before the render, which needs them to fill the window with its page.
    window.setPageFactory(appPageFactory(pageServices));
    window.setDrivelessPageFactory(appDrivelessPageFactory(pageServices));
    QImage picture = SnapshotFolder::render(window);
    // A window picture shows its page: a page that could not be built leaves only the sky.
    const auto shown = model.selectedDrive();
    // Asks the window for its page, because the `page` argument may be none. Without a drive, a
    // drive page has no heading to expect and the check is left out; a page such as About is
    // checked either way.
    if (shown || !isDrivePage(window.page())) {
        TextFitAudit::Collector::expectShown(window, window.pageView(), pageHeading(window.page(), shown));
    }
    return picture;
}

QImage SnapshotStage::menuPanel(ColorScheme scheme)
{
    MenuBarPanel::Actions actions;
    actions.now = [clock = clock_] { return clock->now(); };
    MenuBarPanel panel(*store_, scheme, actions);
    // The render has a clear background, so the panel is laid on the raised colour afterwards.
    return PictureEffects::onColor(SnapshotFolder::render(panel, MenuBarPanelContent::width), Palette(scheme).raised);
}

QImage SnapshotStage::widget(const HealthEntry& entry, WidgetFamily family, ColorScheme scheme)
{
    WidgetEnvironment environment;
    environment.scheme = scheme;
    WidgetFrame frame(entry, family, environment);
    // Must be set before show(): the frame then gets its layout and events without appearing on a
    // display.
    frame.setAttribute(Qt::WA_DontShowOnScreen);
    frame.show();
    QCoreApplication::processEvents();
    QImage picture = frame.picture(SnapshotFolder::scale);
    // The frame draws its own picture here instead of going through SnapshotFolder::render, so it
    // is handed to the text check directly, while it is still alive.
    TextFitAudit::Collector::rendered(frame);
    return picture;
}

QImage SnapshotStage::page(Page page, const std::optional<DriveSummary>& drive, ColorScheme scheme, int width)
{
    return view(
        scheme,
        [&](const AppPageServices& pageServices) -> QWidget* {
            // Built with no parent, so that view() is its only owner.
            if (drive) return appPageFactory(pageServices)(page, *drive, nullptr);
            return appDrivelessPageFactory(pageServices)(page, nullptr);
        },
        width);
}

std::vector<std::string> SnapshotStage::healthDataTabs(const DriveSummary& drive, ColorScheme scheme)
{
    std::vector<std::string> names;
    const auto pageServices = services(scheme);
    std::unique_ptr<QWidget> built(appPageFactory(pageServices)(Page::healthData, drive, nullptr));
    if (!built) return names;
    auto* view = dynamic_cast<HealthDataView*>(built.get());
    // The page may be the HealthDataView itself or hold one deeper down. In the first case the
    // loop ends at once; otherwise it stops after the first match.
    for (QWidget* child : built->findChildren<QWidget*>()) {
        if (view) break;
        view = dynamic_cast<HealthDataView*>(child);
    }
    // A page without such a view gives an empty list, the same as a page that could not be built.
    if (!view) return names;
    for (const HealthDataTab tab : view->availableTabs()) names.emplace_back(rawValue(tab));
    return names;
}

QImage SnapshotStage::view(ColorScheme scheme, const std::function<QWidget*(const AppPageServices&)>& build,
                           std::optional<int> width)
{
    const auto pageServices = services(scheme);
    // Takes ownership of what `build` returns, so the widget must have no other owner. It is
    // declared after pageServices and is therefore destroyed before them.
    std::unique_ptr<QWidget> built(build(pageServices));
    // A view that was not built gives an empty picture, which SnapshotFolder::write refuses.
    if (!built) return {};
    return SnapshotFolder::render(*built, width);
}

} // namespace Pelloran
