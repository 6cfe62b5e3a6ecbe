#pragma once

#include "Pelloran/kit/ColorScheme.h"
#include "Pelloran/overview/OverviewPage.h"
#include "Pelloran/settingsdata/SettingsStore.h"
#include "Pelloran/store/DriveStore.h"
#include "Pelloran/window/MainWindow.h"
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

class NotificationSettingsOpener;
class Notifier;
class Prefs;
class Updater;

// The Settings page's view of the drive store. The application keeps no
// per-app writes history yet, so there are no writes files to delete.
class DriveSettingsStore final : public SettingsStore {
public:
    DriveSettingsStore(DriveStore& store, std::filesystem::path readingsFile);
    ~DriveSettingsStore() override;
    DriveSettingsStore(const DriveSettingsStore&) = delete;
    DriveSettingsStore& operator=(const DriveSettingsStore&) = delete;

    std::vector<DriveSummary> allDrives() const override { return store_.allDrives(); }
    const std::vector<Reading>& readings() const override { return store_.readings(); }
    std::size_t approvedUSBCount() const override { return store_.usbApprovals().approved.size(); }
    void forgetApprovedUSBDrives() override { store_.setUSBApprovals({}); }
    std::filesystem::path readingsFile() const override { return readingsFile_; }
    std::vector<std::filesystem::path> writesFiles() const override { return {}; }
    void clearReadings() override { store_.setReadings({}); }
    void clearWritesHistory() override {}
    void setOnChange(std::function<void()> changed) override { changed_ = std::move(changed); }

private:
    DriveStore& store_;
    std::filesystem::path readingsFile_;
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
};

// Builds the overview over the store, kept up to date while it lives; none
// for the pages not built yet.
MainWindow::PageFactory appPageFactory(AppPageServices services);
// Builds the Settings page, which shows with or without a selected drive.
MainWindow::DrivelessPageFactory appDrivelessPageFactory(AppPageServices services);

} // namespace Pelloran
