/*
 * Runs one progress value from 0 to 1, which draw() turns into opacity and a downward shift. The
 * first show starts it, whether the constructor finds the widget already visible or the event
 * filter sees it appear; shown_ keeps later shows from starting it again.
 */
#include "Pelloran/window/Enter.h"

#include "Pelloran/window/RenderRun.h"

#include <QtCore/QEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QWidget>

#include <algorithm>

namespace Pelloran {

// Index 3 waits 0.25 s; from 8 on it stays at 0.40 s, and a negative index counts as 0.
double Enter::delaySeconds(int index) { return 0.16 + 0.03 * std::clamp(index, 0, 8); }

Enter::Enter(QWidget& widget, int index)
    : QGraphicsEffect(&widget), index_(index), shown_(RenderRun::active()),
      progress_(shown_ ? 1 : 0, [this] { update(); })
{
    widget.installEventFilter(this);
    widget.setGraphicsEffect(this);
    if (!shown_ && widget.isVisible()) {
        shown_ = true;
        progress_.animateTo(1, Motion::smooth, delaySeconds(index_));
    }
}

bool Enter::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Show && !shown_) {
        shown_ = true;
        progress_.animateTo(1, Motion::smooth, delaySeconds(index_));
    }
    return QGraphicsEffect::eventFilter(watched, event);
}

void Enter::draw(QPainter* painter)
{
    const double t = progress_.value();
    if (t >= 1) {
        drawSource(painter);
        return;
    }
    if (t <= 0) return;
    QPoint offset;
    const QPixmap pixmap = sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::PadToEffectiveBoundingRect);
    painter->save();
    painter->setOpacity(painter->opacity() * t);
    // At t = 0.25 the pixmap lies 6 below its place.
    painter->drawPixmap(QPointF(offset) + QPointF(0, riseOffset * (1 - t)), pixmap);
    painter->restore();
}

} // namespace Pelloran
