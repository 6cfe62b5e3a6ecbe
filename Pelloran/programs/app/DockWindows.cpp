/*
 * Presents Qt's top-level widgets as the dock policy's window records and Qt's events as its
 * window events. The first subscribe puts one filter on the application object; from then on
 * eventFilter translates what it sees and calls the observers in the order they subscribed.
 */
#include "Pelloran/programs/app/DockWindows.h"

#include <QtCore/QEvent>
#include <QtCore/QMetaObject>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

#include <optional>

namespace Pelloran {

DockWindows::DockWindows() = default;

DockWindows::~DockWindows()
{
    if (filtering_ && QCoreApplication::instance()) QCoreApplication::instance()->removeEventFilter(this);
}

std::vector<DockPolicy::Window> DockWindows::list()
{
    std::vector<DockPolicy::Window> windows;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        DockPolicy::Window window;
        window.identifier = widget->objectName().toStdString();
        // Qt counts a minimised window as visible, so the second test keeps the two flags from
        // both being true.
        window.isVisible = widget->isVisible() && !widget->isMinimized();
        window.isMiniaturized = widget->isMinimized();
        window.handle = widget;
        windows.push_back(std::move(window));
    }
    return windows;
}

void DockWindows::orderOutMainWindows()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->isVisible() && widget->objectName().startsWith(QStringLiteral("main"))) widget->hide();
    }
}

void DockWindows::subscribe(DockPolicy::WindowObserver observer)
{
    observers_.push_back(std::move(observer));
    // With no application object yet the flag stays false, and a later subscribe tries again.
    if (!filtering_ && QCoreApplication::instance()) {
        QCoreApplication::instance()->installEventFilter(this);
        filtering_ = true;
    }
}

void DockWindows::toMain(std::function<void()> work)
{
    QMetaObject::invokeMethod(this, std::move(work), Qt::QueuedConnection);
}

bool DockWindows::eventFilter(QObject* watched, QEvent* event)
{
    std::optional<DockPolicy::WindowEvent> seen;
    switch (event->type()) {
    case QEvent::WindowActivate: seen = DockPolicy::WindowEvent::becameKey; break;
    case QEvent::Close: seen = DockPolicy::WindowEvent::willClose; break;
    case QEvent::WindowStateChange: seen = DockPolicy::WindowEvent::miniaturized; break;
    default: return false;
    }
    const auto* widget = qobject_cast<const QWidget*>(watched);
    // Qt sends WindowActivate to a window's children too; without this test one activation would
    // be reported several times.
    if (!widget || !widget->isWindow()) return false;
    // One event type covers every state change, so the present state decides: a window just
    // maximised is not minimised and reports deminiaturized.
    if (*seen == DockPolicy::WindowEvent::miniaturized && !widget->isMinimized()) {
        seen = DockPolicy::WindowEvent::deminiaturized;
    }
    for (const auto& observer : observers_) observer(*seen, widget);
    return false;
}

} // namespace Pelloran
