#pragma once

#include "Pelloran/state/shell/DockPolicy.h"

#include <QtCore/QObject>

#include <functional>
#include <vector>

namespace Pelloran {

// The dock policy's view of the application's windows: the top-level widgets
// (a widget's object name is its identifier, so "main…" marks a main window)
// and the window events the policy follows — a window became active, is
// about to close, was minimised or restored. Main thread only; events stop
// and scheduled work is dropped once this object is gone, so it must not
// outlive the policy it feeds.
class DockWindows final : public QObject {
public:
    DockWindows();
    ~DockWindows() override;
    DockWindows(const DockWindows&) = delete;
    DockWindows& operator=(const DockWindows&) = delete;

    static std::vector<DockPolicy::Window> list();
    // Hides every visible window whose identifier begins with "main".
    static void orderOutMainWindows();

    // For DockPolicy::install.
    void subscribe(DockPolicy::WindowObserver observer);
    void toMain(std::function<void()> work);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::vector<DockPolicy::WindowObserver> observers_;
    bool filtering_ = false;
};

} // namespace Pelloran
