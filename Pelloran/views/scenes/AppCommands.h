#pragma once

#include <functional>

class QAction;
class QObject;

namespace Pelloran {

// The application menu's commands of the main window: "About Pelloran"
// and "Settings…" (Ctrl+,) each run `open` (shows the Dock icon, opens or
// raises the main window) and then `request` (raises the store's About or
// Settings counter, which the window answers by showing the page); "Quit
// Pelloran" (Ctrl+Q) runs the application's quit path, which asks first
// while a scan holds a drive.
namespace AppCommands {

QAction* about(QObject* parent, std::function<void()> open, std::function<void()> request);
QAction* settings(QObject* parent, std::function<void()> open, std::function<void()> request);
QAction* quit(QObject* parent, std::function<void()> quitPath);

} // namespace AppCommands

} // namespace Pelloran
