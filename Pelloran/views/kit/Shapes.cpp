#include "Pelloran/views/kit/Shapes.h"

#include <QtGui/QPainterPath>

#include <algorithm>

namespace Pelloran {

namespace {

// A continuous corner reaches this many radii along each edge.
constexpr double cornerReach = 1.528;
// Its Bézier control points stand this many radii from the corner point; with
// the reach above, the middle of the curve passes where a circular corner's
// middle does (0.293 radii in from both edges).
constexpr double controlDistance = 0.272;

} // namespace

QPainterPath continuousRoundedRect(const QRectF& rect, double radius)
{
    QPainterPath path;
    if (rect.width() <= 0 || rect.height() <= 0) return path;
    const double reach = std::min({std::max(radius, 0.0) * cornerReach, rect.width() / 2, rect.height() / 2});
    if (reach <= 0) {
        path.addRect(rect);
        return path;
    }
    const double control = reach * controlDistance / cornerReach;
    const double left = rect.left(), right = rect.right(), top = rect.top(), bottom = rect.bottom();

    path.moveTo(left + reach, top);
    path.lineTo(right - reach, top);
    path.cubicTo(right - control, top, right, top + control, right, top + reach);
    path.lineTo(right, bottom - reach);
    path.cubicTo(right, bottom - control, right - control, bottom, right - reach, bottom);
    path.lineTo(left + reach, bottom);
    path.cubicTo(left + control, bottom, left, bottom - control, left, bottom - reach);
    path.lineTo(left, top + reach);
    path.cubicTo(left, top + control, left + control, top, left + reach, top);
    path.closeSubpath();
    return path;
}

QPainterPath insetContinuousRoundedRect(const QRectF& rect, double radius, double amount)
{
    return continuousRoundedRect(rect.adjusted(amount, amount, -amount, -amount), std::max(radius - amount, 0.0));
}

} // namespace Pelloran
