#pragma once

#include <string_view>
#include <vector>

class QColor;
class QPainter;
class QRectF;

namespace Pelloran {

// The application's small line icons, looked up by the names pages use for
// them ("info.circle", "gearshape", …). Each is drawn on a 16-unit grid of a
// square, stroked with round caps and joins in the caller's colour.
namespace Symbols {

bool exists(std::string_view name);
std::vector<std::string_view> names();

// The side of the square a symbol takes beside text of the given size in points.
double side(double points);

// Draws the symbol in the square. An unknown name draws nothing and is logged once.
void paint(QPainter& painter, std::string_view name, const QRectF& square, const QColor& color);

} // namespace Symbols

} // namespace Pelloran
