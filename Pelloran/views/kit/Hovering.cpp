/*
 * Turns a widget's enter, leave and hide events into a hover flag and an eased amount, through an
 * event filter owned by the widget as its child.
 */
#include "Pelloran/views/kit/Hovering.h"

#include <QtCore/QEvent>
#include <QtWidgets/QWidget>

namespace Pelloran {

Hovering::Hovering(QWidget* widget, std::function<void()> changed)
    : QObject(widget), amount_(0, std::move(changed))
{
    widget->setAttribute(Qt::WA_Hover);
    widget->installEventFilter(this);
}

void Hovering::setHovering(bool hovering, bool animated)
{
    hovering_ = hovering;
    if (animated) amount_.animateTo(hovering ? 1 : 0, Motion::quick);
    else amount_.set(hovering ? 1 : 0);
}

bool Hovering::eventFilter(QObject*, QEvent* event)
{
    switch (event->type()) {
    case QEvent::Enter: setHovering(true); break;
    case QEvent::Leave: setHovering(false); break;
    // Jumps to 0 without easing, so no half-faded hover is left when the widget shows again.
    case QEvent::Hide: setHovering(false, false); break;
    default: break;
    }
    // The event still reaches the widget.
    return false;
}

} // namespace Pelloran
