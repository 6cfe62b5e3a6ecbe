#pragma once

#include "Pelloran/kit/AnimatedValue.h"

#include <QtWidgets/QGraphicsEffect>

namespace Pelloran {

// The staggered appearance of a page's parts: each part fades in and rises
// 8 pt into place with the smooth spring, the n-th starting 0.16 + 0.03 ×
// min(n, 8) s after it first shows. During a render run parts are drawn in
// place at once.
class Enter : public QGraphicsEffect {
public:
    static constexpr double riseOffset = 8;

    static double delaySeconds(int index);

    // Applies itself to the widget (which takes ownership).
    Enter(QWidget& widget, int index);

    bool shown() const { return shown_; }
    double opacity() const { return progress_.value(); }

protected:
    void draw(QPainter* painter) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int index_;
    bool shown_;
    AnimatedValue progress_;
};

} // namespace Pelloran
