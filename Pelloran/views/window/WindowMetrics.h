#pragma once

#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

namespace Pelloran {

// The main window as the chromeless restyling recorded it, and whether its
// height has been fitted yet. The reference clears itself when the window
// goes away. Main thread only.
class WindowMetrics {
public:
    static WindowMetrics& shared();

    QWidget* window() const { return window_.data(); }
    void setWindow(QWidget* window) { window_ = window; }
    bool sized() const { return sized_; }
    void setSized() { sized_ = true; }

private:
    QPointer<QWidget> window_;
    bool sized_ = false;
};

} // namespace Pelloran
