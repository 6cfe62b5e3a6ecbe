/*
 * Carries a render launch from its arguments to its exit status. It parses the request, settles
 * the home folder, language and machine, starts Qt offscreen, sets up a SnapshotStage and a
 * SnapshotFolder, and passes both to the runner of the chosen mode. The order matters: environment
 * variables are set before the code that reads them, and the text check exists before the first
 * picture is drawn. What the folder and the check have gathered then decides the closing message
 * and the status.
 */
#include "Pelloran/programs/snapshots/StillRuns.h"
#include "Pelloran/views/kit/ShownDrawing.h"

#include "Pelloran/programs/app/PelloranApp.h"

#include "DriveKit/discovery/ShownMachine.h"
#include "Pelloran/state/store/MachineReading.h"
#include "Pelloran/rules/catalog/PelloranText.h"
#include "Pelloran/state/launch/RootCheck.h"
#include "Pelloran/rules/model/DriveSummary.h"
#include "Pelloran/views/kit/LanguageLook.h"
#include "Pelloran/state/shell/AppLanguage.h"
#include "Pelloran/state/shell/LanguageArgument.h"
#include "Pelloran/programs/snapshots/SnapshotFolder.h"
#include "Pelloran/programs/snapshots/SnapshotStage.h"
#include "Pelloran/programs/snapshots/StillRunRequest.h"
#include "Pelloran/programs/snapshots/StoreShots.h"
#include "Pelloran/programs/snapshots/TextFitAudit.h"
#include "Pelloran/programs/snapshots/UISnapshots.h"
#include "Pelloran/programs/snapshots/WidgetShot.h"
#include "Pelloran/views/window/RenderRun.h"
#include "Platform/Machine.h"
#include "Platform/OperatingSystem.h"
#include "Platform/Paths.h"
#include "Platform/processes/ProgramLocations.h"
#include "Platform/defaults/UserDefaults.h"
#include "Support/Clock.h"
#include "Support/Wording.h"

#include <QtWidgets/QApplication>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

namespace Pelloran {

namespace {

// The names a picture of these drives may hold, which are not ours to word:
// the drives', their models', their volumes' and their RAID sets'.
std::vector<QString> namesOf(const std::vector<DriveSummary>& drives)
{
    std::vector<QString> names;
    // Skips empty names, so an absent volume or USB product name adds nothing to the list.
    const auto add = [&names](const std::string& name) {
        if (!name.empty()) names.push_back(QString::fromStdString(name));
    };
    for (const auto& drive : drives) {
        add(drive.name);
        add(drive.model);
        add(drive.volumeName.value_or(""));
        add(drive.usbProductName.value_or(""));
        for (const auto& volume : drive.volumes) add(volume.name);
        if (drive.raid) add(drive.raid->setName);
    }
    return names;
}

// A home of the run's own, so that a sample run reads nothing of the
// user's (settings, saved benchmarks, readings) and always draws the same
// pictures; removed with everything in it when the run ends.
class TemporaryHome {
public:
    // mkdtemp replaces the six X's in the pattern with characters that make the name unique and
    // creates the folder. If that fails, path_ stays empty, which the caller must check before
    // using it.
    TemporaryHome()
    {
        std::error_code error;
        const auto base = std::filesystem::temp_directory_path(error);
        std::string pattern = ((error ? std::filesystem::path("/tmp") : base) / "pelloran-snapshots-XXXXXX").string();
        if (::mkdtemp(pattern.data())) path_ = pattern;
    }
    ~TemporaryHome()
    {
        if (path_.empty()) return;
        // The error code overload keeps a failed removal from throwing out of the destructor.
        std::error_code error;
        std::filesystem::remove_all(path_, error);
    }
    TemporaryHome(const TemporaryHome&) = delete;
    TemporaryHome& operator=(const TemporaryHome&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

std::string closingLine(StillRunRequest::Mode mode, const std::string& folder)
{
    switch (mode) {
    case StillRunRequest::Mode::storeShots: return formatted("Store screenshots written to %@", {folder});
    case StillRunRequest::Mode::widgetShot: return formatted("Widget store screenshot written to %@", {folder});
    case StillRunRequest::Mode::snapshots: return formatted("Snapshots written to %@", {folder});
    }
    return {};
}

} // namespace

std::optional<int> StillRuns::main(int argc, char** argv, const std::filesystem::path& standInMachine)
{
    const std::vector<std::string> arguments(argv, argv + argc);
    // With an error code, an unreadable working folder does not throw; relative folders are then
    // taken from "/".
    std::error_code cwdError;
    const auto workingFolder = std::filesystem::current_path(cwdError);
    const auto asked = StillRunRequest::from(arguments, cwdError ? std::filesystem::path("/") : workingFolder);
    if (!asked.request && !asked.problem) return std::nullopt;
    // Before anything is read or written in the user's folders.
    if (const auto problem = RootCheck::processProblem()) {
        std::fprintf(stderr, "%s\n", problem->c_str());
        return RootCheck::exitStatus;
    }
    // Reported only after the root check, so a launch that fails both ends with the root check's
    // status.
    if (asked.problem) {
        std::fprintf(stderr, "%s\n", asked.problem->c_str());
        return 1;
    }
    const StillRunRequest request = *asked.request;
    // Store shots never count as a sample run, even though their stage starts with sample drives:
    // they use the user's home, the present moment and a wired machine. Snapshots count as one
    // unless "--live" is given.
    const bool sampleRun = request.mode == StillRunRequest::Mode::widgetShot ||
                           (request.mode == StillRunRequest::Mode::snapshots && !request.live);
    // Declared out here so that the folder lasts until main returns, after the pictures are drawn.
    std::optional<TemporaryHome> home;
    if (sampleRun) {
        home.emplace();
        if (home->path().empty()) {
            std::fprintf(stderr, "%s\n", text("pelloran: no temporary folder could be made for the render run").c_str());
            return 1;
        }
        ::setenv("PELLORAN_HOME", home->path().c_str(), 1);
    }
    // The language chosen in Settings, or the run's own, before any text is looked up.
    {
        // Opened only after PELLORAN_HOME is set, so that a sample run does not pick up the user's
        // settings.
        Platform::UserDefaults defaults(Platform::UserDefaults::standardPath());
        AppLanguage::applyAtLaunch(defaults);
        // Comes second so that the run's own language wins over the saved one.
        if (request.language) LanguageArgument::use(*request.language);
    }
    const auto choice = PelloranApp::chooseMachine(standInMachine);
    if (!choice) return 1;
    const Platform::Machine machine = choice->machine;

    // Pictures, never windows: the same pixels with or without a display.
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ShownDrawing::drawGlyphsFromOutlines();
    RenderRun::quietPlatformNotes();
    // Qt picks its platform plugin while this object is constructed, so QT_QPA_PLATFORM has to be
    // set by then. Widgets can only be made once it exists.
    QApplication application(argc, argv);
    LanguageLook::apply();
    QApplication::setApplicationName(QStringLiteral("Pelloran"));
    RenderRun::setActive();

    // A sample run stands still at one moment, so two runs draw the same
    // pixels; a run of this computer's drives draws them as they are now.
    const Support::Date now = Support::SystemClock::shared().now();
    SnapshotStage::Setup setup;
    setup.now = sampleRun ? WidgetShot::date(now) : now;
    setup.sampleDrives = request.mode == StillRunRequest::Mode::widgetShot ? DriveSummary::previewSamples()
                                                                         : DriveSummary::samples();
    // If the system cannot be told, the setup keeps its default, which is that USB hand-over is
    // offered.
    if (const auto system = Platform::OperatingSystem::of(machine); system.ok()) {
        setup.systemHasUSBHandOver = system.value().usbHandOver;
    }
    setup.hostProgram = !machine.isSimulated();
    setup.arguments = arguments;
    std::optional<std::string> machineProblem;
    // A sample run skips this, so its stage has no reader and readDrives() returns no drives.
    if (!sampleRun) {
        setup.writesFiles = AppWritesFiles::forMachine(machine, Platform::Paths::dataFolder());
        const auto programs = Platform::programLocationsFor(machine);
        setup.applicationName = [programs](const std::string& path) { return programs->applicationName(path); };
        // The stage's constructor calls this, so machineProblem is filled in by the time it is
        // checked below. The stage keeps a copy of the setup, and with it these references; both
        // variables are declared earlier and outlive it.
        setup.wireMachine = [&machine, &machineProblem](DriveStore::Environment& environment) {
            const auto read = readMachine(environment, machine, *environment.clock);
            if (!read.ok()) machineProblem = read.error();
        };
    }
    SnapshotStage stage(setup);
    if (machineProblem) {
        std::fprintf(stderr, "pelloran: %s\n", machineProblem->c_str());
        return 1;
    }

    SnapshotFolder folder(request.folder);
    // A failure does not end the run here. Normally the writes then fail and written() stays
    // empty, but a faults-only run also counts pictures it writes no file for, so it needs this
    // result to notice.
    const bool folderMade = folder.create();
    if (request.faultsOnly) folder.keepFaultsOnly();
    const auto readingsFile = Platform::Paths::dataFolder() / "readings.json";
    // Declared after the stage, and so destroyed before it, because the callback below refers to
    // the stage.
    std::optional<TextFitAudit::Collector> textCheck;
    if (request.checkText) {
        textCheck.emplace();
        // A picture may cut the names of the drives it shows, never its words.
        TextFitAudit::Collector::names([&stage] { return namesOf(stage.store().allDrives()); });
    }
    // Each runner draws its pictures before it returns, so the folder's list and the faults are
    // complete after this.
    switch (request.mode) {
    case StillRunRequest::Mode::storeShots: StoreShots::run(stage, folder, readingsFile); break;
    case StillRunRequest::Mode::widgetShot: WidgetShot::run(stage, folder); break;
    case StillRunRequest::Mode::snapshots: UISnapshots::run(stage, folder, request.live, readingsFile, request.theme); break;
    }
    // A run that keeps only its faults writes nothing when all is well: its
    // folder must still be there to take them.
    if (folder.written().empty() || (request.faultsOnly && !folderMade)) {
        std::fprintf(stderr, "%s\n",
                     formatted("pelloran: %@ wrote no picture: %@ cannot be written to",
                               {std::string(StillRunRequest::flag(request.mode)), request.folder.string()})
                         .c_str());
        return 1;
    }
    // A faults-only run may have written no file at all, so it does not claim that pictures were
    // written.
    if (!request.faultsOnly) std::printf("%s\n", closingLine(request.mode, request.folder.string()).c_str());
    if (textCheck) {
        const auto& faults = textCheck->faults();
        if (faults.empty()) {
            // The count is passed twice below: once to choose the singular or plural wording, once
            // as the number put into it.
            const auto checked = static_cast<std::int64_t>(textCheck->pictures());
            std::printf("%s\n", formattedPlural("Every text fits its box in the %lld pictures checked.",
                                                static_cast<std::uint64_t>(checked), {checked})
                                    .c_str());
        } else {
            // Goes beside the pictures, one fault to a line. For 4 faults the message names 4 and
            // this path, and the run ends with 3 even though its pictures were written.
            const auto list = request.folder / "text-fit.txt";
            std::ofstream file(list);
            for (const auto& fault : faults) file << fault << '\n';
            const auto count = static_cast<std::int64_t>(faults.size());
            std::printf("%s\n", formattedPlural("%lld texts don't fit their boxes; they are listed in %@",
                                                static_cast<std::uint64_t>(count), {count, list.string()})
                                    .c_str());
            std::fflush(stdout);
            return textDoesNotFit;
        }
    }
    std::fflush(stdout);
    return 0;
}

} // namespace Pelloran
