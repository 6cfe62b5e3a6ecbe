/*
 * Publishes a window's visibility as a dynamic property that views read through windowOnScreen.
 * The root filters events of the widget and its native window, compares the state in check, and
 * stores it on a later event loop turn.
 */
#include "Pelloran/views/window/WindowOnScreen.h"

#include "Pelloran/views/window/RenderRun.h"

#include <QtCore/QEvent>
#include <QtCore/QTimer>
#include <QtGui/QWindow>
#include <QtWidgets/QWidget>

namespace Pelloran {

namespace {

constexpr const char* onScreenProperty = "pelloranWindowOnScreen";

} // namespace

bool windowOnScreen(const QWidget& view)
{
    const QWidget* window = view.window();
    if (!window) return true;
    const QVariant value = window->property(onScreenProperty);
    return value.isValid() ? value.toBool() : true;
}

WindowOnScreenRoot::WindowOnScreenRoot(QWidget& window) : QObject(&window), window_(&window)
{
    window.setProperty(onScreenProperty, true);
    if (RenderRun::active()) return;
    watching_ = true;
    window.installEventFilter(this);
    check();
}

bool WindowOnScreenRoot::visibleNow(const QWidget& window)
{
    if (!window.isVisible() || window.isMinimized()) return false;
    const QWindow* handle = window.windowHandle();
    // A window that was never shown may have no native handle yet, and counts as not visible.
    return handle && handle->isExposed();
}

void WindowOnScreenRoot::check()
{
    if (!watching_ || !window_) return;
    const bool visible = visibleNow(*window_);
    // reported_ is the last state queued, onScreen_ the last one published. Comparing with the
    // queued one avoids queuing the same state twice.
    if (reported_ && *reported_ == visible) return;
    reported_ = visible;
    QPointer<WindowOnScreenRoot> self(this);
    QTimer::singleShot(0, this, [self, visible] {
        if (self) self->store(visible);
    });
}

void WindowOnScreenRoot::store(bool onScreen)
{
    if (onScreen_ == onScreen) return;
    onScreen_ = onScreen;
    // Set before the signal, so a listener that calls windowOnScreen reads the new value.
    if (window_) window_->setProperty(onScreenProperty, onScreen);
    emit onScreenChanged(onScreen);
}

bool WindowOnScreenRoot::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::WindowStateChange:
    case QEvent::Expose:
    case QEvent::ActivationChange:
        // Covering and uncovering reach the native window, not the widget.
        if (window_ && window_->windowHandle() && !handleWatched_) {
            // The handle may not exist at construction, so the filter is added at the first of
            // these events that finds one, and only once.
            window_->windowHandle()->installEventFilter(this);
            handleWatched_ = true;
        }
        check();
        break;
    default: break;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace Pelloran
