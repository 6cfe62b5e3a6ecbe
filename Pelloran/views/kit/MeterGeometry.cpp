/*
 * Computes bar, rail and pointer shapes from plain numbers, keeping no state.
 */
#include "Pelloran/views/kit/MeterGeometry.h"

#include <QtGui/QPolygonF>

#include <algorithm>

namespace Pelloran::MeterGeometry {

// Rests on the numeric order of Tier: each later enumerator lights one bar fewer.
int litBars(Tier tier) { return 5 - static_cast<int>(tier); }

std::array<Bar, 5> bars(double scale, const std::vector<double>& heights)
{
    std::array<double, 5> used = standardBarHeights;
    // Heights beyond the fifth are ignored; {10} alone gives 10, 6.5, 9, 11.5, 14.
    std::copy_n(heights.begin(), std::min<std::size_t>(heights.size(), used.size()), used.begin());
    const double tallest = *std::max_element(used.begin(), used.end());
    std::array<Bar, 5> result;
    for (std::size_t index = 0; index < result.size(); ++index) {
        const double height = used[index] * scale;
        // With standard heights at scale 2, bar 1 is 13 high and starts at 28 - 13 = 15, so all
        // bottoms meet at 28.
        result[index] = {static_cast<double>(index) * 5 * scale, tallest * scale - height, 3 * scale, height};
    }
    return result;
}

double barDelaySeconds(int index) { return 0.04 * index; }

Rail rail(double fraction, double width)
{
    Rail result;
    result.fraction = fraction > 0 ? std::min(fraction, 1.0) : 0.0;
    result.fillWidth = result.fraction * width;
    // Half the tick's width back, so it straddles the fill's end: a fill of 50 puts it at 49 to
    // 51.
    result.tickX = std::max(result.fillWidth - 1, 0.0);
    return result;
}

QPolygonF pointerTriangle(const QRectF& rect)
{
    const double x0 = rect.x(), y0 = rect.y(), w = rect.width(), h = rect.height();
    return QPolygonF({QPointF(x0 + 0.15 * w, y0 + 0.05 * h), QPointF(x0 + w - 0.05 * w, y0 + h / 2),
                      QPointF(x0 + 0.15 * w, y0 + h - 0.05 * h)});
}

} // namespace Pelloran::MeterGeometry
