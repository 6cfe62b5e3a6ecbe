/*
 * Moves and fades a panel with property animations that the panel itself owns. That ownership is
 * the only record of what is running: stopping and retargeting find the animations by searching
 * the panel's children, so one parented elsewhere would be missed.
 */
#include "Pelloran/views/window/PanelMotion.h"

#include <QtCore/QParallelAnimationGroup>
#include <QtCore/QPointer>
#include <QtCore/QPropertyAnimation>
#include <QtWidgets/QWidget>

namespace Pelloran::PanelMotion {

QEasingCurve curve()
{
    QEasingCurve eased(QEasingCurve::BezierSpline);
    eased.addCubicBezierSegment(QPointF(0.2, 0.9), QPointF(0.25, 1.0), QPointF(1.0, 1.0));
    return eased;
}

QAbstractAnimation* animate(QWidget& panel, std::optional<QRect> frame, double opacity, int milliseconds, bool eased)
{
    auto* group = new QParallelAnimationGroup(&panel);
    const auto add = [&](const char* property, const QVariant& end) {
        auto* animation = new QPropertyAnimation(&panel, property, group);
        animation->setDuration(milliseconds);
        if (eased) animation->setEasingCurve(curve());
        // No start value is set, so each animation sets off from the property's value when it
        // starts. A panel caught halfway continues from there.
        animation->setEndValue(end);
    };
    if (frame) add("geometry", *frame);
    add("windowOpacity", opacity);
    // The group deletes itself once stopped, so a caller must not keep the returned pointer past
    // that.
    group->start(QAbstractAnimation::DeleteWhenStopped);
    return group;
}

QAbstractAnimation* slideIn(QWidget& panel, const QRect& target, double opacity)
{
    // The start state has to be in place before the panel is shown, or it would flash at its
    // target. A target at x = 1000 starts from 1024.
    panel.setGeometry(target.translated(slide, 0));
    panel.setWindowOpacity(0);
    panel.show();
    return animate(panel, target, opacity, enterMilliseconds, true);
}

QAbstractAnimation* slideOut(QWidget& panel)
{
    return animate(panel, panel.geometry().translated(slide, 0), 0, leaveMilliseconds, false);
}

void stop(QWidget& panel)
{
    // The panel owns every animation of its own properties (see animate).
    for (QPointer<QAbstractAnimation> running : panel.findChildren<QAbstractAnimation*>()) {
        // Stopping a group stops its members too, which the state check then passes over.
        if (running && running->state() != QAbstractAnimation::Stopped) running->stop();
    }
}

bool retarget(QWidget& panel, const QRect& frame)
{
    bool moving = false;
    for (auto* move : panel.findChildren<QPropertyAnimation*>()) {
        // Fades are property animations of the same panel, so the name check leaves them alone.
        if (move->targetObject() != &panel || move->propertyName() != "geometry") continue;
        if (move->state() != QAbstractAnimation::Running) continue;
        move->setEndValue(frame);
        moving = true;
    }
    return moving;
}

} // namespace Pelloran::PanelMotion
