#pragma once

class QPainterPath;
class QRectF;

namespace Pelloran {

// A rounded rectangle with continuous corners: each corner starts easing in
// before a circular corner of the same radius would, so the curvature grows
// from the straight edge instead of jumping. A radius of 0 gives a plain
// rectangle; a radius too large for the rectangle is reduced to fit.
QPainterPath continuousRoundedRect(const QRectF& rect, double radius);

// The same shape inset by `amount` on every side, with the radius reduced by
// the same amount: what a border of width 2 × amount strokes to stay inside.
QPainterPath insetContinuousRoundedRect(const QRectF& rect, double radius, double amount);

} // namespace Pelloran
