#pragma once

#include "Pelloran/views/kit/AnimatedValue.h"

#include <QtWidgets/QGraphicsEffect>

namespace Pelloran {

// The staggered appearance of a page's parts: each part fades in and rises
// 8 pt into place with the smooth spring, the n-th starting 0.16 + 0.03 ×
// min(n, 8) s after it first shows. During a render run parts are drawn in
// place at once. The effect only paints: the part keeps its place in its
// layout throughout, and its rise is drawn below that place. Once the part
// is in place the effect takes itself off (it is deleted on a later turn of
// the event loop), so a part at rest is drawn, and pictured, as one that
// never entered.
class Enter : public QGraphicsEffect {
public:
    static constexpr double riseOffset = 8;

    static double delaySeconds(int index);
    // When the part of that index is in place, counted from its first showing.
    static double endSeconds(int index);

    // Applies itself to the widget (which takes ownership).
    Enter(QWidget& widget, int index);
    // For a part built again in place of one whose entrance began at
    // `shownAt` (an uptime of the animation clock): the entrance carries on
    // from where it stands, as though this part had been there all along.
    Enter(QWidget& widget, int index, Support::Duration shownAt);

    int index() const { return index_; }
    bool shown() const { return shown_; }
    double opacity() const { return progress_.value(); }
    // How far below its place the part is drawn, in points.
    double offset() const { return riseOffset * (1 - progress_.value()); }

    QRectF boundingRectFor(const QRectF& rect) const override;

protected:
    void draw(QPainter* painter) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void progressed();
    void leaveWhenInPlace();

    int index_;
    bool shown_;
    bool leaving_ = false;
    AnimatedValue progress_;
};

} // namespace Pelloran
