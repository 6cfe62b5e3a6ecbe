#pragma once

#include <functional>

class QAction;
class QObject;

namespace Pelloran {

// The application menu's two commands of the main window: "About Pelloran"
// and "Settings…" (Ctrl+,). Each runs `open` (shows the Dock icon, opens or
// raises the main window) and then `request` (raises the store's About or
// Settings counter, which the window answers by showing the page).
namespace AppCommands {

QAction* about(QObject* parent, std::function<void()> open, std::function<void()> request);
QAction* settings(QObject* parent, std::function<void()> open, std::function<void()> request);

} // namespace AppCommands

} // namespace Pelloran
