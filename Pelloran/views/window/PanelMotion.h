#pragma once

#include <QtCore/QEasingCurve>
#include <QtCore/QRect>

#include <optional>

class QAbstractAnimation;
class QWidget;

namespace Pelloran::PanelMotion {

// How the small floating panels at the screen's top right (the plug-in card,
// the notification question) come and go: they slide in from this far to the
// right of their place while they fade in, and leave the same way.
inline constexpr int slide = 24;
inline constexpr int enterMilliseconds = 500;
inline constexpr int leaveMilliseconds = 160;

// The panels' easing: a quick start that settles softly.
QEasingCurve curve();

// Moves the panel's frame to `frame` (when given) and its opacity to
// `opacity` together, over the time, eased when asked; the animation belongs
// to the panel and deletes itself when done.
QAbstractAnimation* animate(QWidget& panel, std::optional<QRect> frame, double opacity, int milliseconds, bool eased);

// Shows the panel sliding and fading in to `target` (its opacity ending at
// `opacity`).
QAbstractAnimation* slideIn(QWidget& panel, const QRect& target, double opacity = 1);
// Slides and fades the panel out towards the right.
QAbstractAnimation* slideOut(QWidget& panel);

// Ends the panel's running moves and fades where they are, so a new place
// or state is not overwritten by an older motion finishing after it.
void stop(QWidget& panel);
// Sends the panel's running moves to `frame` instead of where they were
// heading; false when none is running.
bool retarget(QWidget& panel, const QRect& frame);

} // namespace Pelloran::PanelMotion
