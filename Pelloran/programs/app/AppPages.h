#pragma once

#include "Pelloran/views/writespages/UndefQtSlotsForWrites.h"

#include "Pelloran/views/kit/ColorScheme.h"
#include "Pelloran/views/overview/OverviewPage.h"
#include "Pelloran/state/settingsdata/SettingsStore.h"
#include "Pelloran/state/store/DriveStore.h"
#include "Pelloran/views/window/MainWindow.h"
#include "Pelloran/rules/writesmodel/AppWrites.h"
#include "Pelloran/rules/writesmodel/WritesRiver.h"
#include "Platform/notifications/UserNotifications.h"
#include "Support/Clock.h"
#include "Support/Wording.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace Platform {
class UserDefaults;
}

namespace Pelloran {

class BenchmarkFolders;
class BenchmarkModel;
class NotificationPermission;
class NotificationSettingsOpener;
class Notifier;
class Prefs;
class SelfTestRunner;
class Updater;

// The Settings page's view of the drive store and of the per-app writes
// record, whose two history files "Delete all" removes with the readings.
class DriveSettingsStore final : public SettingsStore {
public:
    DriveSettingsStore(DriveStore& store, std::filesystem::path readingsFile, AppWrites* writes = nullptr);
    ~DriveSettingsStore() override;
    DriveSettingsStore(const DriveSettingsStore&) = delete;
    DriveSettingsStore& operator=(const DriveSettingsStore&) = delete;

    std::vector<DriveSummary> allDrives() const override { return store_.allDrives(); }
    std::vector<DriveSummary> knownRecords() const override { return store_.knownRecords(); }
    const std::vector<Reading>& readings() const override { return store_.readings(); }
    std::size_t approvedUSBCount() const override { return store_.usbApprovals().approved.size(); }
    void forgetApprovedUSBDrives() override { store_.setUSBApprovals({}); }
    std::filesystem::path readingsFile() const override { return readingsFile_; }
    std::vector<std::filesystem::path> writesFiles() const override;
    void clearReadings() override { store_.deleteAllReadings(); }
    // Sampling goes on: the next interval starts a new history.
    void clearWritesHistory() override
    {
        if (writes_) writes_->forgetHistory();
    }
    void setOnChange(std::function<void()> changed) override { changed_ = std::move(changed); }

private:
    DriveStore& store_;
    std::filesystem::path readingsFile_;
    AppWrites* writes_;
    std::function<void()> changed_;
    DriveStore::ObserverId observer_;
};

// The overview's input for a drive, read from the store and the preferences now.
OverviewInput overviewInput(const DriveStore& store, const Prefs& prefs, const DriveSummary& drive, Support::Date now);

// The main window's page for each overview card link.
Page pageFor(OverviewLink link);

// The System Settings pane that "Back up now" and "Check backups" open on a Mac.
inline constexpr const char* timeMachineSettingsLink =
    "x-apple.systempreferences:com.apple.Time-Machine-Settings.extension";

// What the overview's backup button opens for the process's wording: the
// Time Machine settings of a simulated Mac. Nothing on this Linux computer:
// Linux has no system backup setting to open (backup tools are separate
// apps, if any), so the button is left out and "What should I do?" alone
// says to back up.
std::function<void()> backupSettingsOpener(Support::Wording wording);

// What the application's pages are built over. References must outlive every page built.
struct AppPageServices {
    DriveStore& store;
    Prefs& prefs;
    Support::Clock& clock;
    std::filesystem::path readingsFile;
    std::function<ColorScheme()> scheme;
    // Switches the main window to a page of the shown drive.
    std::function<void(Page)> go;
    Platform::UserNotifications* notifications = nullptr;
    Platform::UserDefaults* groupDefaults = nullptr;
    std::function<void()> restart;
    // Asks for the notification permission and then delivers or drops what waited for it.
    Notifier* notifier = nullptr;
    // Opens the system's notification settings; none: this computer's desktop.
    NotificationSettingsOpener* notificationSettings = nullptr;
    // The software updater, whose switch Settings shows while it runs, and the host its checks go to.
    Updater* updater = nullptr;
    std::string updateWebsite{};
    // The per-app writes record and the names of its writers; none: no "Writes by app" page.
    AppWrites* writes = nullptr;
    std::shared_ptr<WriteOwnerNames> writeNames{};
    // The calendar the Swap and writes pages cut days and hours by; none: the user's.
    std::shared_ptr<const DriveKit::ZonedCalendar> calendar{};
    // The operating system lets USB drives be handed over for a health read
    // (a Mac from macOS 27 on; Linux always): the readout says why a USB
    // drive has no health data by it.
    bool systemHasUSBHandOver = true;
    // The desktop's answer on notifications, followed by the Settings page as it changes; none: a simulated machine.
    NotificationPermission* permission = nullptr;
    // Whether the application's icon is in the desktop's tray (none: it is).
    std::function<bool()> inTray{};
    // Whether the desktop shows the launcher entry's progress (none: it does).
    std::function<bool()> launcherShowsProgress{};
    // The drives' self-tests; none: the Health data page offers no self-test card.
    SelfTestRunner* selfTests = nullptr;
    // Where the benchmark's folders lie (BenchmarkFolders::forMachine); none: this computer's.
    std::shared_ptr<BenchmarkFolders> benchmarkFolders{};
    // Runs tasks on the main thread after a time on `clock`: the overview's
    // relative times follow it. None: they follow the store's changes alone.
    Support::Scheduler* scheduler = nullptr;
};

// Builds the overview, Health data, Swap and "Writes by app" pages over the
// store, each kept up to date while it lives; none for the pages not built yet.
MainWindow::PageFactory appPageFactory(AppPageServices services);
// Builds the Settings page, which shows with or without a selected drive.
MainWindow::DrivelessPageFactory appDrivelessPageFactory(AppPageServices services);
// The overview's activity card for the drive, with the given benchmark model
// in its panel, as the overview builds it (the UI snapshots draw it alone).
QWidget* appActivityCard(const AppPageServices& services, const DriveSummary& drive,
                         const std::shared_ptr<BenchmarkModel>& bench, QWidget* parent = nullptr);

} // namespace Pelloran
