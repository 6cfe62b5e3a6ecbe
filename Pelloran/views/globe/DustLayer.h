#pragma once

#include <QtCore/QSize>
#include <QtGui/QColor>
#include <QtGui/QImage>

namespace Pelloran {

// The dust of a globe drawn straight into an image of its own: each square
// covers a pixel by the share of the pixel's area it covers, as an
// antialiased fill does, laid over what is there in its colour. A frame's
// dust (up to 2048 squares) costs a pass over their few pixels, where a path
// fill of each depth level over the whole globe is handed, row by row, to
// the drawing engine's helper threads. One layer per painting thread.
class DustLayer {
public:
    // Clears the layer to `pixels`, `scale` device pixels a point.
    void begin(QSize pixels, double scale);
    // A square in points, its top left at (x, y).
    void addSquare(double x, double y, double side, const QColor& color);
    // The layer, its device pixel ratio the scale; more can be drawn into it.
    const QImage& image() const { return image_; }
    QImage& image() { return image_; }

private:
    QImage image_;
    double scale_ = 1;
};

} // namespace Pelloran
