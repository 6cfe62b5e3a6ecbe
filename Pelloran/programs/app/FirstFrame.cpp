/*
 * Filters the application's events until a paint reaches the watched window while ready_ agrees,
 * then queues the report and stops filtering.
 */
#include "Pelloran/programs/app/FirstFrame.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QEvent>
#include <QtCore/QTimer>
#include <QtWidgets/QWidget>

#include <utility>

namespace Pelloran {

FirstFrame::FirstFrame(const QWidget& window, std::function<bool()> ready, std::function<void()> painted,
                       QObject* parent)
    : QObject(parent), window_(window), ready_(std::move(ready)), painted_(std::move(painted))
{
    QCoreApplication::instance()->installEventFilter(this);
}

FirstFrame::~FirstFrame()
{
    if (QCoreApplication* application = QCoreApplication::instance()) application->removeEventFilter(this);
}

bool FirstFrame::eventFilter(QObject* watched, QEvent* event)
{
    // ready_ comes last, so it is asked only about paints in this window; an empty one counts as
    // ready, and after a false answer the next paint asks again.
    if (!seen_ && event->type() == QEvent::Paint && watched->isWidgetType() &&
        static_cast<const QWidget*>(watched)->window() == &window_ && (!ready_ || ready_())) {
        // Set before the timer fires, so other widgets painting in the same pass queue no second
        // report.
        seen_ = true;
        // The rest of the window paints in the same pass; report after it.
        QTimer::singleShot(0, this, [this] {
            QCoreApplication::instance()->removeEventFilter(this);
            if (painted_) painted_();
        });
    }
    return QObject::eventFilter(watched, event);
}

} // namespace Pelloran
