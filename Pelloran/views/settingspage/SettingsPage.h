#pragma once

#include "Pelloran/views/kit/ColorScheme.h"
#include "Pelloran/views/kit/Palette.h"
#include "Pelloran/views/settings/SettingsTab.h"
#include "Pelloran/state/settingsdata/SettingsChoices.h"
#include "Pelloran/state/settingsdata/TwoClickConfirm.h"
#include "Pelloran/views/window/MainWindow.h"
#include "Platform/notifications/UserNotifications.h"

#include <QtWidgets/QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QVBoxLayout;

namespace Platform {
class UserDefaults;
}

namespace Pelloran {

class Choice;
class NotificationSettingsOpener;
class Prefs;
class SettingsDialogs;
class SettingsStore;
class SettingsSwitch;
class StyledButton;
class Updater;
template <class ID>
class PageTabBar;

// The Settings page: its header, the tab bar of the five tabs and the cards
// of the chosen tab. Every control writes its setting at once (there is no
// Save step) and follows the setting when it changes elsewhere. The last tab
// chosen is kept under "settingsTab" and opens next time.
class SettingsPage : public QWidget {
public:
    struct Services {
        Prefs& prefs;
        SettingsStore& store;
        SettingsDialogs& dialogs;
        // Whether USB drives can be handed over to the application here.
        bool usbHandOver = true;
        // The notification permission now, and a request for it (its answer is read again after).
        std::function<Platform::NotificationAuthorization()> authorizationStatus;
        std::function<void()> requestNotifications;
        // Opens the system's notification settings; none: this computer's
        // desktop (DesktopNotificationSettings). A simulated machine gives a recorder.
        NotificationSettingsOpener* notificationSettings = nullptr;
        // The settings shared with the widget, which follow the chosen
        // language; none: the shared settings file (UserDefaults::groupPath),
        // opened when a language is chosen.
        Platform::UserDefaults* groupDefaults = nullptr;
        std::function<void()> restart;
        // The software updater; the General tab shows its automatic-check
        // switch only while it has a started framework. None: no updater.
        Updater* updater = nullptr;
        // The domain the updater asks ("updates.example.org"), named under that switch.
        std::string updateWebsite{};
        // Whether the application's icon is in the desktop's tray; where it is
        // not, a login launch opens the window and the page says so.
        bool inTray = true;
    };

    // The page's width: the main window's page area inside its padding.
    static constexpr int pageWidth = MainWindow::pageAreaWidth - 2 * MainWindow::pageSide;

    SettingsPage(Services services, ColorScheme scheme, QWidget* parent = nullptr);
    ~SettingsPage() override;

    SettingsTab tab() const { return tab_; }
    // As a click on the tab would.
    void selectTab(SettingsTab tab);
    Platform::NotificationAuthorization notificationStatus() const { return notificationStatus_; }
    // Reads the permission again (on showing and whenever the application becomes active).
    void refreshNotificationStatus();
    // The permission notice's button: asks for permission, or opens the
    // system's notification settings and says so when it cannot.
    void noticeAction(bool notAsked);
    const TwoClickConfirm& deleteAll() const { return deleteAll_; }

    // The Data tab's actions.
    void exportReadings();
    void deleteAllTapped();
    void disarm(std::int64_t token);

    // The controls of the tab shown, by the setting they edit, for tests and render runs.
    Choice* choice(const std::string& name) const;
    SettingsSwitch* settingsSwitch(const std::string& name) const;
    StyledButton* button(const std::string& name) const;
    QWidget* content() const { return content_; }
    PageTabBar<SettingsTab>* tabBar() const { return tabBar_; }

protected:
    bool event(QEvent* event) override;

private:
    void rebuild();
    void refreshControls();
    // What a tab shows of the store (approvals, listed drives, the readings'
    // count), as a text that differs whenever that does.
    std::string storeShown(SettingsTab tab) const;
    QWidget* generalTab();
    QWidget* checkingTab();
    QWidget* notificationsTab();
    QWidget* drivesTab();
    QWidget* dataTab();

    Choice* addChoice(const std::string& name, const SettingsChoices::Options& options,
                      std::function<std::int64_t()> read, std::function<void(std::int64_t)> write);
    SettingsSwitch* addSwitch(const std::string& name, const QString& title, std::function<bool()> read,
                              std::function<void(bool)> write);
    StyledButton* addButton(const std::string& name, const QString& title, int style);
    QWidget* column(const std::vector<QWidget*>& cards);

    Services services_;
    ColorScheme scheme_;
    Palette palette_;
    SettingsTab tab_;
    Platform::NotificationAuthorization notificationStatus_ = Platform::NotificationAuthorization::authorized;
    TwoClickConfirm deleteAll_;
    std::uint64_t prefsObserver_ = 0;
    bool refreshing_ = false;
    std::string shownOfStore_;

    PageTabBar<SettingsTab>* tabBar_ = nullptr;
    QVBoxLayout* layout_ = nullptr;
    QWidget* content_ = nullptr;
    std::vector<std::pair<std::string, Choice*>> choices_;
    std::vector<std::pair<std::string, SettingsSwitch*>> switches_;
    std::vector<std::pair<std::string, StyledButton*>> buttons_;
    std::vector<std::function<void()>> refreshers_;
    std::unique_ptr<NotificationSettingsOpener> desktopNotificationSettings_;
};

} // namespace Pelloran
