#pragma once

#include <QtCore/QSizeF>
#include <QtGui/QImage>

#include <functional>

class QPainter;

namespace Pelloran {

// A picture that stays the same from frame to frame (a card's surface, the
// window's background, a label's backdrop), drawn once into device pixels
// and laid over as it is each time it is painted again. A child that
// animates makes Qt paint everything under it again for every frame: laid
// over, the still picture costs a copy of its pixels, where drawing it again
// (gradients, soft edges, large paths) costs as much as the first time and
// is handed, row by row, to the drawing engine's helper threads.
//
// The picture is kept only once it is painted a second time at the same
// size and scale. Most pictures are painted once (a page shown or built
// again, a render run): drawn straight into the painter, they cost no image
// to allocate and clear, which for a page of cards is tens of megabytes of
// fresh memory. Painted again, something is moving over it, and from then
// on it is laid over.
//
// The owner says when the picture changed (`invalidate`); a new size or a
// new device scale draws it again by itself. A painter that does not map it
// onto whole device pixels (a rotation, a scale that differs between the
// axes, an offset between pixels) gets it drawn afresh, so the picture never
// shows resampled. Main thread only.
class PaintCache {
public:
    // Paints the picture `draw` makes in an area of `size` points at the painter's origin.
    void paint(QPainter& painter, QSizeF size, const std::function<void(QPainter&)>& draw);
    void invalidate();
    // Whether the picture is held in device pixels, to be laid over when painted next.
    bool isKept() const { return !image_.isNull(); }

private:
    QImage image_;
    QSizeF size_;    // of the picture painted last
    double scale_ = 0; // 0: nothing painted since the picture last changed
};

} // namespace Pelloran
