#include "Pelloran/programs/app/PelloranApp.h"
#include "Pelloran/views/kit/ShownDrawing.h"

#include "DriveKit/discovery/ShownMachine.h"
#include "Pelloran/programs/app/PelloranAppInternal.h"
#include "Pelloran/rules/catalog/PelloranText.h"
#include "Pelloran/views/kit/LanguageLook.h"
#include "Pelloran/state/launch/LaunchHooks.h"
#include "Pelloran/programs/scanfilm/ScanFilmEntry.h"
#include "Pelloran/state/shell/AppDelegate.h"
#include "Pelloran/state/shell/LanguageArgument.h"
#include "Pelloran/state/shell/InstanceChannel.h"
#include "Pelloran/state/shell/LaunchFacts.h"
#include "Pelloran/views/window/Page.h"
#include "Pelloran/views/window/RenderRun.h"
#include "Platform/dock/MachineDock.h"
#include "Support/Clock.h"
#include "Support/Wording.h"

#include <QtWidgets/QApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace Pelloran {

namespace PelloranAppParts {

const Support::Logger& appLog()
{
    static const Support::Logger logger{"app"};
    return logger;
}

std::filesystem::path thisProgram(const char* argv0)
{
    std::error_code error;
    auto program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) program = std::filesystem::absolute(argv0);
    return program;
}

int handOver(const std::vector<std::string>& arguments)
{
    if (LaunchHooks::asksForHook(arguments)) {
        usbLog().error("{}", text("test hook: quit the other Pelloran first"));
        return 1;
    }
    const auto message = InstanceChannel::handOverMessage(AppDelegate::launchLinks(arguments));
    const auto sent = InstanceChannel::send(InstanceChannel::socketPath(), message, std::chrono::milliseconds(2000),
                                            Support::SystemClock::shared());
    if (!sent.ok()) {
        appLog().error("{}", formatted("another copy of Pelloran runs but did not take this launch's request: %@",
                                       {sent.error()}));
        return 1;
    }
    return 0;
}

std::optional<std::string> pageArgumentProblem(const std::vector<std::string>& arguments)
{
    const auto* named = LaunchFacts::value(arguments, "--page");
    if (!named || pageFromRawValue(*named)) return std::nullopt;
    std::string pages;
    for (const Page page : allPages) {
        if (!pages.empty()) pages += ", ";
        pages += '"';
        pages += rawValue(page);
        pages += '"';
    }
    // The given text is not repeated: it could hold control characters.
    return formatted("--page: no page has that name, so the window opens on the overview; the pages are %@", {pages});
}

std::optional<int> renderScanFilmLaunch(int& argc, char** argv, const std::vector<std::string>& arguments,
                                        const std::filesystem::path& standInMachine)
{
    // A scan film is drawn off screen and ends the process: no lock, no
    // store, no drive read, no window, and no display needed. Its sample
    // drives are worded for the machine a launch would show: on this
    // computer they are not called a Mac's.
    if (std::find(arguments.begin() + 1, arguments.end(), "--render-scan-frames") == arguments.end()) return std::nullopt;
    // The film's own language, when it names one, in place of the one Pelloran runs in.
    const auto language = LanguageArgument::named(arguments);
    if (!language.ok()) {
        std::printf("%s\n", formatted("render-scan-frames: --language needs one of %@", {language.error()}).c_str());
        return 1;
    }
    if (language.value()) LanguageArgument::use(*language.value());
    const auto* folder = LaunchFacts::value(arguments, "--render-scan-frames");
    if (!folder) {
        std::printf("%s\n", text("render-scan-frames: no output folder given after --render-scan-frames").c_str());
        return 1;
    }
    const auto choice = PelloranApp::chooseMachine(standInMachine);
    if (!choice) return 1;
    // The card's note names the places a scan stays seen on this machine, as the window's card does.
    ScanProgressPlaces places;
    places.onLauncher = Platform::dockOf(choice->machine, [] {})->showsProgress();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    ShownDrawing::drawGlyphsFromOutlines();
    RenderRun::quietPlatformNotes();
    QApplication application(argc, argv);
    LanguageLook::apply();
    QApplication::setApplicationName(QStringLiteral("Pelloran"));
    return renderScanFilm(*folder, arguments, places);
}

} // namespace PelloranAppParts

std::optional<Platform::MachineChoice> PelloranApp::chooseMachine(const std::filesystem::path& standInMachine)
{
    auto started = Platform::Machine::startUp();
    if (!started.ok()) {
        std::fprintf(stderr, "pelloran: %s\n", started.error().c_str());
        return std::nullopt;
    }
    auto choice = DriveKit::chooseShownMachine(standInMachine);
    if (!choice.ok()) {
        std::fprintf(stderr, "pelloran: %s\n", choice.error().c_str());
        return std::nullopt;
    }
    // A stand-in chosen because this computer has no drive describes a Mac.
    Support::Localization::setWording(choice.value().machine.wording());
    return std::move(choice.value());
}

} // namespace Pelloran
