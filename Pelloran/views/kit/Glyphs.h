#pragma once

#include "Pelloran/views/kit/DriveKind.h"

class QPainterPath;
class QRectF;

namespace Pelloran {

// Line glyphs drawn on a 16-unit grid of the width of their rectangle (both
// axes use the width, so they assume a square). They carry no colour: callers
// stroke them with round caps and joins in their own colour.
namespace Glyphs {

// How a drive is attached: a laptop, a lightning bolt, the USB trident, a
// memory card or a generic drive.
QPainterPath connection(DriveKind kind, const QRectF& rect);
double connectionLineWidth(double width); // width × 1.3 / 16

// The eject symbol: a triangle over a bar.
QPainterPath eject(const QRectF& rect);
double ejectLineWidth(double width); // width × 1.4 / 16

} // namespace Glyphs

} // namespace Pelloran
