// PelloranWidget: the desktop widgets of Pelloran, a process of its own.
//
//   PelloranWidget              shows the placed widgets (the gallery when there are none)
//   PelloranWidget --gallery    offers the gallery to add a widget (to the running copy when one runs)
//   PelloranWidget --placed-count
//                               prints how many widgets are placed, and ends
//
// It reads what the application publishes in the shared files while that is
// fresh, else reads the drives itself through the SMART helper, never waking
// a drive that sleeps. One copy runs per user; a second start hands over.

#include "DriveKit/discovery/ShownMachine.h"
#include "Pelloran/views/desktop/DesktopSettings.h"
#include "Pelloran/state/launch/RootCheck.h"
#include "Pelloran/views/kit/LanguageLook.h"
#include "Pelloran/state/shell/AppLanguage.h"
#include "Pelloran/state/shell/RandomIdentifier.h"
#include "Pelloran/state/shell/RefreshRequests.h"
#include "Pelloran/state/shell/WidgetChannel.h"
#include "Pelloran/state/widgetmodel/RefreshWidgetIntent.h"
#include "PelloranWidget/PelloranHealthWidget.h"
#include "PelloranWidget/PlacedWidgets.h"
#include "PelloranWidget/SerialWorker.h"
#include "PelloranWidget/WidgetDriveReader.h"
#include "PelloranWidget/WidgetHost.h"
#include "Platform/Machine.h"
#include "Platform/defaults/UserDefaults.h"
#include "Support/Clock.h"
#include "Support/JsonFile.h"
#include "Support/Locale.h"
#include "Support/Logger.h"

#include <QtCore/QMetaObject>
#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>
#include <QtWidgets/QApplication>

#include <cstdio>
#include <cstring>
#include <string>

using namespace Pelloran;

namespace {

const Support::Logger& programLog()
{
    static const Support::Logger logger{"widget"};
    return logger;
}

bool hasFlag(int argc, char** argv, const char* flag)
{
    for (int index = 1; index < argc; ++index) {
        if (std::strcmp(argv[index], flag) == 0) return true;
    }
    return false;
}

// Counts without changing anything: a damaged file counts as none and stays where it is.
int placedCount()
{
    const auto bytes = Support::JsonFile::readBytes(PlacedWidgets::standardPath(), 1024 * 1024);
    if (!bytes.ok() || !bytes.value()) return 0;
    const auto document = nlohmann::json::parse(**bytes, nullptr, false);
    if (document.is_discarded()) return 0;
    const auto widgets = PlacedWidgets::fromJson(document);
    return widgets.ok() ? static_cast<int>(widgets.value().size()) : 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (const auto problem = RootCheck::processProblem()) {
        std::fprintf(stderr, "PelloranWidget: %s\n", problem->c_str());
        return RootCheck::exitStatus;
    }
    for (int index = 1; index < argc; ++index) {
        const std::string argument = argv[index];
        if (argument != "--gallery" && argument != "--placed-count") {
            std::fprintf(stderr, "usage: PelloranWidget [--gallery | --placed-count]\n");
            return 2;
        }
    }
    if (hasFlag(argc, argv, "--placed-count")) {
        std::printf("%d\n", placedCount());
        return 0;
    }
    const bool wantsGallery = hasFlag(argc, argv, "--gallery");

    // One copy per user: a running one takes the request and this start ends.
    const auto channel = WidgetChannel::socketPath();
    if (WidgetChannel::post(channel, wantsGallery ? WidgetChannel::gallery : WidgetChannel::hello).ok()) return 0;

    auto started = Platform::Machine::startUp();
    if (!started.ok()) {
        std::fprintf(stderr, "PelloranWidget: %s\n", started.error().c_str());
        return 1;
    }
    const auto choice = DriveKit::chooseShownMachine(PELLORAN_STAND_IN_MACHINE);
    if (!choice.ok()) {
        std::fprintf(stderr, "PelloranWidget: %s\n", choice.error().c_str());
        return 1;
    }
    const Platform::Machine machine = choice.value().machine;
    Support::Localization::setWording(machine.wording());

    // The language chosen in the application, before any text is looked up.
    const auto shared = readSharedDefaults(Platform::UserDefaults::groupPath());
    AppLanguage::use(AppLanguage::running(storedAppLanguage(shared.get())));

    auto reader = WidgetDriveReader::forMachine(machine);
    if (!reader.ok()) {
        std::fprintf(stderr, "PelloranWidget: %s\n", reader.error().c_str());
        return 1;
    }

    QApplication application(argc, argv);
    LanguageLook::apply();
    QApplication::setQuitOnLastWindowClosed(false);
    Support::SystemClock& clock = Support::SystemClock::shared();
    Support::ThreadScheduler scheduler(clock);
    SerialWorker worker;
    QObject mainThread;
    DesktopSettings desktop;

    PlacedWidgets placed(PlacedWidgets::standardPath());
    placed.load(clock.now());

    WidgetHost::Services services;
    services.clock = &clock;
    services.scheduler = &scheduler;
    // The widget shows no drive's health log or insight.
    services.sources = [&clock](std::function<std::vector<DriveSummary>()> readDrives) {
        return WidgetTimeline::Sources::appGroup(std::move(readDrives), clock, SharedFileScan::Keep::listing);
    };
    services.readDrives = [shared = reader.value()] { return shared->read(); };
    services.background = [&worker](std::function<void()> work) { worker.run(std::move(work)); };
    services.toMain = [&mainThread](std::function<void()> work) {
        QMetaObject::invokeMethod(&mainThread, std::move(work), Qt::QueuedConnection);
    };
    services.scheme = desktop.colorScheme();
    services.newIdentifier = [] { return randomUUID(); };
    services.desktopArea = [] {
        const QScreen* screen = QGuiApplication::primaryScreen();
        return screen ? screen->availableGeometry() : QRect(0, 0, 1280, 800);
    };
    WidgetHost* hostPointer = nullptr;
    // The refresh button asks the application to read the drives (it then
    // reloads the widgets); with no application listening, the widgets read
    // for themselves.
    services.askRefresh = [&hostPointer] {
        if (RefreshRequests::post(RefreshWidgetIntent{}.channel()).ok()) return;
        if (hostPointer) hostPointer->reloadAllTimelines();
    };
    WidgetHost host(services, placed);
    hostPointer = &host;
    host.lastWidgetRemoved = [] { QApplication::quit(); };
    QObject::connect(&desktop, &DesktopSettings::changed, [&] { host.setScheme(desktop.colorScheme()); });

    auto served = RefreshRequests::Listener::open(
        channel, {WidgetChannel::reload, WidgetChannel::gallery, WidgetChannel::hello},
        [&services, &host](const std::string& message) {
            services.toMain([&host, message] {
                if (message == WidgetChannel::reload) host.reloadAllTimelines();
                if (message == WidgetChannel::gallery) host.showGallery();
            });
        });
    if (!served.ok()) {
        programLog().error("the application cannot reach the widgets: {}", served.error());
    }

    host.start();
    if (wantsGallery || placed.widgets().empty()) host.showGallery();
    return application.exec();
}
