#include "Pelloran/programs/app/PelloranAppInternal.h"

#include "Pelloran/rules/catalog/PelloranText.h"
#include "Pelloran/views/menubar/MenuBarPanel.h"
#include "Platform/desktop/X11Desktop.h"

#include <QtCore/QProcess>
#include <QtGui/QGuiApplication>
#include <QtWidgets/QSystemTrayIcon>

#include <unistd.h>

namespace Pelloran::PelloranAppParts {

bool AppTray::show(const Services& services)
{
    MenuBarPanel::Actions panelActions;
    panelActions.openMainWindow = services.openMainWindow;
    // Quit asks, as every quit does, while a scan holds a drive.
    panelActions.quit = [&quitPath = services.quitPath] { quitPath(); };
    panelActions.now = [&clock = services.clock] { return clock.now(); };
    auto trayDesktop = TrayPanelWindow::desktop(services.scheme);
    // Where the X display tells it, a focus that fell to no window leaves the panel open.
    trayDesktop.focusOnAWindow = [] {
        if (QGuiApplication::platformName() != QStringLiteral("xcb")) return true;
        return Platform::X11Desktop::focusOnAWindow().value_or(true);
    };
    panel = std::make_unique<TrayPanelWindow>(services.store, panelActions, std::move(trayDesktop));
    MenuBarLabel::Actions actions;
    actions.openMainWindow = services.openMainWindow;
    actions.togglePanel = [shown = panel.get()](const std::optional<QRect>& icon) { shown->toggle(icon); };
    label = std::make_unique<MenuBarLabel>(services.model, services.prefs, actions);
    menu = std::make_unique<QMenu>();
    menu->addAction(QString::fromStdString(text("Open Pelloran")), services.openMainWindow);
    menu->addAction(services.aboutCommand);
    menu->addAction(services.settingsCommand);
    // The desktop widgets are a program of their own, installed beside this one
    // (or, in a build folder, in its own folder beside this one's).
    const std::filesystem::path widgetProgram = [&self = services.self] {
        const auto folder = self.parent_path();
        for (const auto& candidate : {folder / "PelloranWidget", folder.parent_path() / "PelloranWidget" / "PelloranWidget"}) {
            if (::access(candidate.c_str(), X_OK) == 0) return candidate;
        }
        return std::filesystem::path();
    }();
    if (!widgetProgram.empty()) {
        menu->addAction(QString::fromStdString(text("Add Widget to Desktop…")), [widgetProgram] {
            if (!QProcess::startDetached(QString::fromStdString(widgetProgram.string()), {QStringLiteral("--gallery")})) {
                appLog().error("the desktop widgets could not be started from {}", widgetProgram.string());
            }
        });
    }
    menu->addSeparator();
    menu->addAction(QString::fromStdString(text("Quit Pelloran")), [&quitPath = services.quitPath] { quitPath(); });
    label->trayIcon()->setContextMenu(menu.get());
    return label->showInTray();
}

} // namespace Pelloran::PelloranAppParts
