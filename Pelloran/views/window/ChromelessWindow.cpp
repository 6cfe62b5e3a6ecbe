#include "Pelloran/views/window/ChromelessWindow.h"

#include "Pelloran/views/window/WindowMetrics.h"

#include <QtCore/QTimer>
#include <QtWidgets/QWidget>

namespace Pelloran::ChromelessWindow {

bool restyle(QWidget& window, WindowMetrics& metrics, std::function<void()> scheduleFit)
{
    // Without the system frame there is no title and there are no system buttons.
    const Qt::WindowFlags flags = window.windowFlags();
    if (!(flags & Qt::FramelessWindowHint)) window.setWindowFlag(Qt::FramelessWindowHint, true);
    window.setAttribute(Qt::WA_TranslucentBackground, true);
    // Not resizable: the width stays; the height is the fitting's to set.
    window.setMinimumWidth(window.width());
    window.setMaximumWidth(window.width());

    const bool isMain = window.objectName().startsWith(QStringLiteral("main"));
    const bool qualifies = isMain || metrics.window() == nullptr;
    if (!qualifies || window.width() < recordedMinimumWidth) return false;
    metrics.setWindow(&window);
    if (scheduleFit) QTimer::singleShot(0, &window, std::move(scheduleFit));
    return true;
}

} // namespace Pelloran::ChromelessWindow
