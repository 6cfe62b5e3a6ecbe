#include "Pelloran/views/window/Enter.h"

#include "Pelloran/views/kit/ShownDrawing.h"
#include "Pelloran/views/window/RenderRun.h"

#include <QtCore/QEvent>
#include <QtCore/QPointer>
#include <QtGui/QPainter>
#include <QtWidgets/QWidget>

#include <algorithm>

namespace Pelloran {

double Enter::delaySeconds(int index) { return 0.16 + 0.03 * std::clamp(index, 0, 8); }

double Enter::endSeconds(int index) { return delaySeconds(index) + Motion::smooth.settleSeconds(); }

Enter::Enter(QWidget& widget, int index)
    : QGraphicsEffect(&widget), index_(index), shown_(RenderRun::active()),
      progress_(shown_ ? 1 : 0, [this] { progressed(); })
{
    widget.installEventFilter(this);
    widget.setGraphicsEffect(this);
    if (!shown_ && widget.isVisible()) {
        shown_ = true;
        progress_.animateTo(1, Motion::smooth, delaySeconds(index_));
    }
}

Enter::Enter(QWidget& widget, int index, Support::Duration shownAt)
    : QGraphicsEffect(&widget), index_(index), shown_(true), progress_(RenderRun::active() ? 1 : 0, [this] { progressed(); })
{
    widget.setGraphicsEffect(this);
    progress_.animateTo(1, Motion::smooth, delaySeconds(index_), shownAt);
}

bool Enter::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Show && !shown_) {
        shown_ = true;
        progress_.animateTo(1, Motion::smooth, delaySeconds(index_));
    }
    return QGraphicsEffect::eventFilter(watched, event);
}

void Enter::progressed()
{
    update();
    if (progress_.value() >= 1) leaveWhenInPlace();
}

void Enter::leaveWhenInPlace()
{
    auto* widget = qobject_cast<QWidget*>(parent());
    if (leaving_ || !widget) return;
    leaving_ = true;
    // Not now: this may run inside the effect's own painting or its ticker.
    QMetaObject::invokeMethod(
        widget,
        [widget, effect = QPointer<Enter>(this)] {
            if (effect && widget->graphicsEffect() == effect) widget->setGraphicsEffect(nullptr);
        },
        Qt::QueuedConnection);
}

QRectF Enter::boundingRectFor(const QRectF& rect) const
{
    // While it rises the part is drawn up to 8 pt below its place: that strip
    // is painted too rather than cut off.
    return rect.adjusted(0, 0, 0, riseOffset);
}

void Enter::draw(QPainter* painter)
{
    const double t = std::min(progress_.value(), 1.0);
    if (t <= 0) return;
    if (t >= 1) leaveWhenInPlace();
    auto* widget = qobject_cast<QWidget*>(parent());
    if (!widget) return;
    // Through a picture of the part even in place: a part holding effects of
    // its own cannot draw them straight into a painter that is not shared, as
    // when the window is pictured (a page leaving). The picture is drawn as
    // the screen draws the part, in the application's direction.
    const QRect area = boundingRectFor(QRectF(widget->rect())).toAlignedRect();
    const QPixmap pixmap = ShownDrawing::picture(*widget, area, ShownDrawing::ratio(*painter));
    painter->save();
    painter->setOpacity(painter->opacity() * t);
    painter->drawPixmap(QPointF(area.topLeft()) + QPointF(0, riseOffset * (1 - t)), pixmap);
    painter->restore();
}

} // namespace Pelloran
