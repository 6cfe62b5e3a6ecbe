#pragma once

#include "Pelloran/views/desktop/NotificationPermission.h"
#include "Pelloran/views/kit/ColorScheme.h"
#include "Pelloran/views/menubar/TrayPanelWindow.h"
#include "Pelloran/views/scenes/MenuBarLabel.h"
#include "Pelloran/views/settingspage/NotificationSettingsOpener.h"
#include "Pelloran/state/store/DriveStore.h"
#include "Platform/Machine.h"
#include "Platform/login/LoginItem.h"
#include "Platform/notifications/UserNotifications.h"
#include "Support/Logger.h"

#include <QtCore/QRect>
#include <QtWidgets/QMenu>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class QAction;

// The pieces of PelloranApp's launch, each in the file named after it.
namespace Pelloran {

class DockPolicy;
class Prefs;
class ScanDockTile;
class ThreadBackgroundWork;
class WindowModel;

namespace PelloranAppParts {

// The application's log, and the log of its USB hand-over hooks.
const Support::Logger& appLog();
const Support::Logger& usbLog();

// ---- The launch (PelloranAppLaunch.cpp).
// The program itself, however it was started (argv[0] may be a bare name found on PATH).
std::filesystem::path thisProgram(const char* argv0);
// Hands this launch's links to the copy that runs and ends.
int handOver(const std::vector<std::string>& arguments);
// "--page" followed by a name no page has: the window opens on the overview, and says why.
std::optional<std::string> pageArgumentProblem(const std::vector<std::string>& arguments);
// The scan film's launch: its status, or nothing when the arguments do not ask for a film.
std::optional<int> renderScanFilmLaunch(int& argc, char** argv, const std::vector<std::string>& arguments,
                                        const std::filesystem::path& standInMachine);

// ---- The one-shot hooks (PelloranAppHooks.cpp).
// A one-shot hook, run before any window: its status, or nothing when the
// arguments ask for none.
std::optional<int> runHooks(const std::vector<std::string>& arguments, const Platform::Machine& machine);

// ---- What the launch asks of the desktop (PelloranAppDesktop.cpp).
// The main screen's visible frame; none without a screen.
std::optional<QRect> primaryScreenArea();
// Every screen's frame and visible frame, the main screen first.
std::vector<std::pair<QRect, QRect>> screenAreas();
// Whether translucent panels can be drawn.
bool drawsTranslucency();
// Settings, notifications and the login item: this user's on the host,
// kept in memory on a simulated machine so a demonstration leaves no trace
// in the desktop.
struct DesktopServices {
    std::unique_ptr<Platform::LoginItem> loginItem;
    std::unique_ptr<Platform::UserNotifications> recordedNotifications;
    // On the host the permission is asked of the desktop once, off the main
    // thread, and again when its notification server comes or goes.
    std::unique_ptr<NotificationPermission> permission;
    Platform::UserNotifications* notifications = nullptr;
    // The desktop's notification settings on the host (none: the page's own
    // opener for this desktop); a simulated machine only records the request.
    std::unique_ptr<NotificationSettingsOpener> notificationSettings;

    static DesktopServices forMachine(const Platform::Machine& machine, const std::filesystem::path& program);
};

// ---- The tray item (PelloranAppTray.cpp).
struct AppTray {
    // The panel a click on the tray icon opens; it goes before the store it follows.
    std::unique_ptr<TrayPanelWindow> panel;
    std::unique_ptr<MenuBarLabel> label;
    std::unique_ptr<QMenu> menu;

    struct Services {
        DriveStore& store;
        WindowModel& model;
        Prefs& prefs;
        Support::Clock& clock;
        std::function<ColorScheme()> scheme;
        std::function<void()> openMainWindow;
        // Every quit goes this way (it is set once the delegate exists).
        std::function<void()>& quitPath;
        QAction* aboutCommand;
        QAction* settingsCommand;
        // This program, beside which the desktop widgets' program is looked for.
        std::filesystem::path self;
    };
    // Makes the panel, the icon and its menu; whether the desktop has a tray to show them in.
    bool show(const Services& services);
};

// ---- The scan demonstration (PelloranAppDemo.cpp).
// Opens the one window that plays a simulated scan; closing it quits.
void openScanDemo(ScanDockTile& tile, DockPolicy& dockPolicy, ColorScheme scheme);

// ---- The end of the program (PelloranAppQuit.cpp).
// Closes the main windows (and the scan demo's).
void closeMainWindows();
// Waits a bounded while for work still running on a drive and returns the
// program's status; ends the process at once when the work does not end.
int endAfterDriveWork(ThreadBackgroundWork& background, int status);

} // namespace PelloranAppParts

} // namespace Pelloran
