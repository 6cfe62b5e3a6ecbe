/*
 * A left press on a widget that has a link arms it, and the release that follows opens the link if
 * the pointer is still inside; without a link both events go on to QWidget.
 */
#include "Pelloran/views/widgetviews/WidgetLink.h"

#include <QtGui/QMouseEvent>

namespace Pelloran {

WidgetLink::WidgetLink(QWidget* parent) : QWidget(parent) {}

void WidgetLink::setLink(std::string link, std::function<void(const std::string&)> open)
{
    link_ = std::move(link);
    open_ = std::move(open);
    setCursor(Qt::PointingHandCursor);
}

void WidgetLink::activate()
{
    if (link_ && open_) open_(*link_);
}

void WidgetLink::mousePressEvent(QMouseEvent* event)
{
    if (!link_ || event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    pressed_ = true;
    event->accept();
}

void WidgetLink::mouseReleaseEvent(QMouseEvent* event)
{
    if (!link_ || !pressed_) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    // Disarmed even when the release falls outside, so that nothing stays pressed for a later one.
    pressed_ = false;
    event->accept();
    if (rect().contains(event->position().toPoint())) activate();
}

} // namespace Pelloran
