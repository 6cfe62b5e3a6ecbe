#pragma once

#include "Pelloran/views/writespages/UndefQtSlotsForWrites.h"

#include "Pelloran/views/kit/ColorScheme.h"
#include "Pelloran/rules/model/DriveSummary.h"
#include "Pelloran/rules/writesmodel/AppWrites.h"
#include "Pelloran/rules/writesmodel/AppWritesFiles.h"
#include "Pelloran/rules/writesmodel/WritesRiver.h"
#include "Pelloran/state/shell/Notifier.h"
#include "Pelloran/state/shell/Prefs.h"
#include "Pelloran/state/store/DriveStore.h"
#include "Pelloran/state/widgetmodel/HealthEntry.h"
#include "Pelloran/state/widgetmodel/WidgetFamily.h"
#include "Pelloran/views/window/Page.h"
#include "Platform/defaults/UserDefaults.h"
#include "Platform/login/RecordingLoginItem.h"
#include "Platform/notifications/RecordingNotifications.h"
#include "Support/Clock.h"

#include <QtGui/QImage>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Pelloran {

struct AppPageServices;

// Everything the still render runs draw the application's views over: a
// preview drive store (never started: no refresh loop, no disk watching, no
// files written), settings and notifications kept in memory, and a clock
// that stands still at the run's moment, so every relative time and every
// "now" in a picture is the same on every run. Each view is built afresh for
// the theme of its picture and drawn at SnapshotFolder::scale.
class SnapshotStage {
public:
    struct Setup {
        Support::Date now{};
        // The drives the preview store starts with (DriveStore::sample).
        std::vector<DriveSummary> sampleDrives;
        // The system lets USB drives be handed over for a health read.
        bool systemHasUSBHandOver = true;
        // The run draws this Linux computer's program, not a simulated Mac's:
        // no hand-over guide (Pelloran's own confirmation takes its place)
        // and no notification primer (the desktop asks no permission).
        bool hostProgram = false;
        // The launch arguments, for the window's "--page".
        std::vector<std::string> arguments;
        // Wires the store's reading of a machine (readMachine); none: the
        // store reads nothing and samples no system figures.
        std::function<void(DriveStore::Environment&)> wireMachine;
        // This computer's stored writes history, which a live run's "Writes by
        // app" page shows (none for a simulated machine, which keeps none),
        // and the names the desktop gives its applications.
        std::optional<AppWritesFiles> writesFiles;
        WriteOwnerNames::AppName applicationName;
    };

    explicit SnapshotStage(Setup setup);
    ~SnapshotStage();
    SnapshotStage(const SnapshotStage&) = delete;
    SnapshotStage& operator=(const SnapshotStage&) = delete;

    DriveStore& store() { return *store_; }
    Support::ManualClock& clock() { return *clock_; }
    Prefs& prefs() { return prefs_; }
    Platform::UserDefaults& defaults() { return defaults_; }
    std::shared_ptr<Support::ManualClock> sharedClock() const { return clock_; }
    const Setup& setup() const { return setup_; }

    // Every attached drive read now, blocking (none when no machine is wired).
    std::vector<DriveSummary> readDrives(bool readLiveATA);

    // What the "Writes by app" page shows from now on: a history with its
    // latest interval, its applications named by `names`. Until then, no
    // writes yet.
    void showWrites(DriveKit::WriteHistory history, std::optional<DriveKit::WriteInterval> latest,
                    std::shared_ptr<WriteOwnerNames> names);

    // ---- Pictures, each at its own size unless a width is given.
    // The main window on the page (none: "--page", else the overview) for
    // the store's selected drive.
    QImage window(std::optional<Page> page, ColorScheme scheme);
    // The tray panel on the theme's raised surface.
    QImage menuPanel(ColorScheme scheme);
    // One desktop widget at its family's size, clear outside its corners.
    QImage widget(const HealthEntry& entry, WidgetFamily family, ColorScheme scheme);
    // A page of a drive or of the application as the main window builds it, `width` points wide.
    QImage page(Page page, const std::optional<DriveSummary>& drive, ColorScheme scheme, int width);
    // The tabs the Health data page offers for the drive.
    std::vector<std::string> healthDataTabs(const DriveSummary& drive, ColorScheme scheme);
    // Builds a view over the application's page services for the theme and draws it, `width` points wide.
    QImage view(ColorScheme scheme, const std::function<QWidget*(const AppPageServices&)>& build,
                std::optional<int> width);

private:
    AppPageServices services(ColorScheme scheme);

    Setup setup_;
    std::shared_ptr<Support::ManualClock> clock_;
    DrainedQueue queue_;
    std::unique_ptr<BackgroundWork> background_;
    Platform::UserDefaults defaults_;
    Platform::UserDefaults groupDefaults_;
    Platform::RecordingLoginItem loginItem_;
    Prefs prefs_;
    Platform::RecordingNotifications notifications_;
    Notifier notifier_;
    DriveStore::Environment environment_;
    std::unique_ptr<DriveStore> store_;
    std::unique_ptr<AppWrites> writes_;
    std::shared_ptr<WriteOwnerNames> writeNames_;
    ColorScheme scheme_ = ColorScheme::dark;
};

} // namespace Pelloran
