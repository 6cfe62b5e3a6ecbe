#pragma once

#include <QtCore/QRectF>

class QImage;
class QPainter;

namespace Pelloran {

// The decorative backdrop behind the window's content: for the dark theme a
// night sky (a violet haze over the top with a faint band of light and
// stars thinning out downwards), for the light theme a pale morning sky
// (lavender at the top, soft clouds, a warm haze to the right). Both fade
// to nothing towards their bottom edge, so the backdrop has no seam where
// it ends. The application draws each image once, at scale 2, the first
// time it is needed, and stretches it to the frame it is given.
namespace Sky {

// The size the images are drawn for, in points.
inline constexpr double designWidth = 1300;
inline constexpr double designHeight = 1140;

// Starts drawing the image for a theme on a thread of its own, so that a
// launch builds its window while the sky is drawn: the first frame is then
// not kept waiting on the largest picture it shows. `image` takes it over
// when it is first needed. Main thread only; a second call does nothing.
void prepare(bool dark);

// The image for a theme (device pixel ratio 2), drawn on first use (or taken
// from `prepare`) and kept. Main thread only.
const QImage& image(bool dark);

// Draws a theme's image afresh, on whatever thread calls it (what `prepare`
// runs and `image` keeps).
QImage draw(bool dark);

// Draws the backdrop stretched to the frame, at the painter's opacity.
void paint(QPainter& painter, const QRectF& frame, bool dark);

} // namespace Sky

} // namespace Pelloran
