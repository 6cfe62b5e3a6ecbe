#pragma once

#include <QtCore/QMarginsF>
#include <QtCore/QPointF>
#include <QtCore/QRectF>
#include <QtGui/QColor>
#include <QtGui/QImage>

#include <optional>

class QPainter;

namespace Pelloran::PictureEffects {

// The frames, corners and shadows the render runs put around the views they
// draw. Pictures are in pixels at SnapshotFolder::scale; every length here
// is in points. Everything is computed, nothing depends on the clock, so one
// input always gives the same pixels.

// The picture with room around it, filled with `background` (clear when none).
QImage padded(const QImage& picture, const QMarginsF& margins, std::optional<QColor> background = std::nullopt);

// The picture over a plain colour.
QImage onColor(const QImage& picture, const QColor& color);

// The picture cut to a rounded rectangle with continuous corners of
// `radius`, with an inner border of 1 point in `border` when given.
QImage rounded(const QImage& picture, double radius, std::optional<QColor> border = std::nullopt);

// A drop shadow: black at `opacity`, blurred by `radius` (a Gaussian of
// half that deviation), moved by `offset`.
struct Shadow {
    double opacity = 0;
    double radius = 0;
    QPointF offset;
};

// Draws the picture into `target` (points) with its shadow under it.
void drawShadowed(QPainter& painter, const QImage& picture, const QRectF& target, const Shadow& shadow);

// The picture's size in points.
QSizeF pointSize(const QImage& picture);

} // namespace Pelloran::PictureEffects
