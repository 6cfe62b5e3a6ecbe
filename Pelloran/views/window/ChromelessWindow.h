#pragma once

#include <functional>

class QWidget;

namespace Pelloran {

class WindowMetrics;

// The main window has no system frame: its content runs to the top edge, it
// keeps its width, the user moves it by dragging its background and it draws
// its own window buttons. Restyling is done when the window is shown
// (and again on every later showing).
namespace ChromelessWindow {

// The least width of a window that is recorded as the main window.
inline constexpr int recordedMinimumWidth = 1000;

// Takes the system frame and the resize handle away and makes the
// background clear. A window whose identifier (object name) begins with
// "main", or any window while none is recorded, at least 1000 pt wide, is
// recorded in the metrics, and `scheduleFit` is queued to run after the
// current pass. Returns whether the window was recorded.
bool restyle(QWidget& window, WindowMetrics& metrics, std::function<void()> scheduleFit);

} // namespace ChromelessWindow

} // namespace Pelloran
