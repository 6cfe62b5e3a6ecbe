/*
 * Blends small squares into an image by hand, each at the share of every pixel's area that it
 * covers. A frame starts with begin, which sizes and clears the image and sets the scale; the
 * addSquare calls after it use that scale to turn points into device pixels. The arithmetic relies
 * on premultiplied ARGB32 pixels.
 */
#include "Pelloran/views/globe/DustLayer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace Pelloran {

void DustLayer::begin(QSize pixels, double scale)
{
    // At an unchanged size the buffer is reused, so the fill below is what removes the last frame.
    if (image_.size() != pixels) image_ = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
    scale_ = scale > 0 ? scale : 1;
    image_.setDevicePixelRatio(scale_);
    image_.fill(Qt::transparent);
}

void DustLayer::addSquare(double x, double y, double side, const QColor& color)
{
    // Written as a negation so that a NaN side is refused too.
    if (image_.isNull() || !(side > 0)) return;
    const double left = x * scale_;
    const double top = y * scale_;
    const double right = (x + side) * scale_;
    const double bottom = (y + side) * scale_;
    const int firstColumn = std::max(0, static_cast<int>(std::floor(left)));
    // The last column is ceil(right) - 1: a square from 2.5 to 4.0 touches columns 2 and 3, not 4.
    const int lastColumn = std::min(image_.width() - 1, static_cast<int>(std::ceil(right)) - 1);
    const int firstRow = std::max(0, static_cast<int>(std::floor(top)));
    const int lastRow = std::min(image_.height() - 1, static_cast<int>(std::ceil(bottom)) - 1);
    if (firstColumn > lastColumn || firstRow > lastRow) return;

    // The colour premultiplied, in 0…255 per component.
    const double alpha = std::clamp(color.alphaF(), 0.0f, 1.0f);
    const double red = color.redF() * alpha * 255;
    const double green = color.greenF() * alpha * 255;
    const double blue = color.blueF() * alpha * 255;
    for (int row = firstRow; row <= lastRow; ++row) {
        const double coveredRows = std::min(bottom, row + 1.0) - std::max(top, static_cast<double>(row));
        auto* line = reinterpret_cast<std::uint32_t*>(image_.scanLine(row));
        for (int column = firstColumn; column <= lastColumn; ++column) {
            const double covered =
                coveredRows * (std::min(right, column + 1.0) - std::max(left, static_cast<double>(column)));
            if (!(covered > 0)) continue;
            // Source over: the square at its coverage, over what the pixel holds.
            const std::uint32_t pixel = line[column];
            // At alpha 0.5 over half a pixel, 0.75 of the old value stays and a quarter of the
            // full colour is added.
            const double keep = 1 - alpha * covered;
            const auto channel = [keep](std::uint32_t value, double add) {
                return static_cast<std::uint32_t>(std::clamp(std::lround(value * keep + add), 0L, 255L));
            };
            line[column] = channel(pixel >> 24, alpha * covered * 255) << 24 |
                           channel((pixel >> 16) & 0xFF, red * covered) << 16 |
                           channel((pixel >> 8) & 0xFF, green * covered) << 8 | channel(pixel & 0xFF, blue * covered);
        }
    }
}

} // namespace Pelloran
