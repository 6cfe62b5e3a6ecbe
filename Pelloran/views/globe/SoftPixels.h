#pragma once

#include <QtCore/QPointF>
#include <QtGui/QColor>
#include <QtGui/QImage>

// Soft shapes and the laying of one image over another, done in the images'
// own pixels (ARGB32 premultiplied): the globes' glows, puffs and layers.
// Each is a pass over the pixels it touches. The drawing engine would draw
// them as gradient fills and image blends, and hand any of more than a few
// dozen rows to its helper threads, frame after frame.
namespace Pelloran::SoftPixels {

// How a colour meets what a pixel holds: laid over it, or added to it (light
// adds up, as the globes show it on a dark background).
enum class Blend { over, plus };

// A disc of a radial gradient from `inner` at the centre to `outer` at
// `radius`, nothing beyond (centre and radius in the image's pixels).
void radialGlow(QImage& image, QPointF centre, double radius, const QColor& inner, const QColor& outer, Blend blend);

// Lays `from` over `into` (the same size, both premultiplied).
void layOver(QImage& into, const QImage& from, Blend blend);

// Lays `from`, stretched to `into`'s size and smoothed between its pixels, over `into`.
void layOverScaled(QImage& into, const QImage& from, Blend blend);

} // namespace Pelloran::SoftPixels
