#pragma once

#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

namespace Pelloran {

// The window that hosts the tray panel, as the panel learned it: held
// weakly, so a window that is gone reads as none, and never kept alive by the
// panel. A new one holds no window. Main thread only.
class PanelWindow {
public:
    QWidget* window() const { return window_.data(); }
    void setWindow(QWidget* window) { window_ = window; }

private:
    QPointer<QWidget> window_;
};

} // namespace Pelloran
