#pragma once

#include "Pelloran/views/kit/AnimatedValue.h"

#include <QtCore/QObject>

#include <functional>

class QWidget;

namespace Pelloran {

// Tracks the pointer over a widget and eases a hover amount from 0 to 1 (and
// back) with the quick spring, calling `changed` at every step so the widget
// repaints. A widget that is hidden while hovered comes back unhovered.
class Hovering : public QObject {
public:
    Hovering(QWidget* widget, std::function<void()> changed);

    bool isHovering() const { return hovering_; }
    // 0 when the pointer is away, 1 when it is over the widget, in between while easing.
    double amount() const { return amount_.value(); }

    // Sets the flag as the pointer would (tests and render runs use it).
    void setHovering(bool hovering, bool animated = true);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool hovering_ = false;
    AnimatedValue amount_;
};

} // namespace Pelloran
