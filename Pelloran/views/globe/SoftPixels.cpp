/*
 * Paints glows and lays images over one another by writing straight into QImage memory. Pixels are
 * read as 32-bit words with premultiplied alpha, red, green and blue from the top byte down, so
 * the images passed in must have that layout. radialGlow works in doubles and rounds each channel,
 * while the two laying functions share packed integer arithmetic that handles two or four channels
 * at once. Each changes its target in place, within its bounds.
 */
#include "Pelloran/views/globe/SoftPixels.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace Pelloran::SoftPixels {

namespace {

// A premultiplied colour in 0…255 per component, as doubles.
struct Premultiplied {
    double a = 0, r = 0, g = 0, b = 0;
};

Premultiplied premultiplied(const QColor& colour)
{
    const double alpha = std::clamp(static_cast<double>(colour.alphaF()), 0.0, 1.0);
    return {alpha * 255, colour.redF() * alpha * 255, colour.greenF() * alpha * 255, colour.blueF() * alpha * 255};
}

std::uint32_t channel(std::uint32_t pixel, int shift) { return (pixel >> shift) & 0xFF; }

std::uint32_t clamped(double value) { return static_cast<std::uint32_t>(std::clamp(std::lround(value), 0L, 255L)); }

// One premultiplied source pixel laid over a destination pixel.
std::uint32_t blended(std::uint32_t destination, double a, double r, double g, double b, Blend blend)
{
    // For plus nothing of the destination is taken away; the sum is then held at 255 by clamped.
    const double keep = blend == Blend::over ? 1 - a / 255 : 1;
    return clamped(channel(destination, 24) * keep + a) << 24 | clamped(channel(destination, 16) * keep + r) << 16 |
           clamped(channel(destination, 8) * keep + g) << 8 | clamped(channel(destination, 0) * keep + b);
}

// Two channels at a time: the pixel's red and blue, or alpha and green, each
// in 16 bits, scaled by a factor of 0…256.
std::uint32_t scaledPairs(std::uint32_t pixel, std::uint32_t factor)
{
    // 255 × 256 still fits in 16 bits, so blue's product cannot spill into red's. A factor of 256
    // returns the pixel unchanged.
    const std::uint32_t redBlue = ((pixel & 0x00FF00FF) * factor >> 8) & 0x00FF00FF;
    // No shift back is needed: the high byte of each product already sits where alpha and green
    // belong.
    const std::uint32_t alphaGreen = (((pixel >> 8) & 0x00FF00FF) * factor) & 0xFF00FF00;
    return redBlue | alphaGreen;
}

// a + (b − a) × weight/256, channel by channel.
std::uint32_t interpolated(std::uint32_t a, std::uint32_t b, std::uint32_t weight)
{
    // The weights add up to 256, so no channel passes 255 and a plain sum cannot carry. Each part
    // rounds down, so two channels of 255 at weight 128 give 254.
    return scaledPairs(a, 256 - weight) + scaledPairs(b, weight);
}

// The sum of two pixels, each channel held at 255.
std::uint32_t saturatedSum(std::uint32_t a, std::uint32_t b)
{
    constexpr std::uint32_t highBits = 0x80808080;
    const std::uint32_t differing = (a ^ b) & highBits;
    std::uint32_t overflow = a & b & highBits;
    // Adding only the low seven bits keeps any carry inside its own channel. For 200 + 100 this
    // gives 72 + 100 = 172, whose top bit, with the differing one, marks an overflow.
    const std::uint32_t low = (a & ~highBits) + (b & ~highBits);
    overflow |= differing & low;
    // Every channel that overflowed becomes 255.
    const std::uint32_t fill = (overflow << 1) - (overflow >> 7);
    return (low ^ differing) | fill;
}

// A premultiplied pixel laid over (or added to) another.
std::uint32_t packedBlend(std::uint32_t destination, std::uint32_t source, Blend blend)
{
    if (blend == Blend::plus) return saturatedSum(destination, source);
    // Adding alpha's top bit stretches 0…255 to 0…256: alpha 255 keeps exactly 0 of the
    // destination, alpha 0 keeps all 256.
    const std::uint32_t keep = 256 - ((source >> 24) + (source >> 31)); // 255 − alpha, in 256ths
    return saturatedSum(source, scaledPairs(destination, keep));
}

} // namespace

void radialGlow(QImage& image, QPointF centre, double radius, const QColor& inner, const QColor& outer, Blend blend)
{
    // Written as a negation so that a NaN radius is turned away along with zero and negative ones.
    if (image.isNull() || !(radius > 0)) return;
    const Premultiplied from = premultiplied(inner);
    const Premultiplied to = premultiplied(outer);
    // The box is cut to the image; a glow wholly outside leaves a first index above the last, and
    // the loops do not run.
    const int firstRow = std::max(0, static_cast<int>(std::floor(centre.y() - radius)));
    const int lastRow = std::min(image.height() - 1, static_cast<int>(std::ceil(centre.y() + radius)));
    const int firstColumn = std::max(0, static_cast<int>(std::floor(centre.x() - radius)));
    const int lastColumn = std::min(image.width() - 1, static_cast<int>(std::ceil(centre.x() + radius)));
    for (int row = firstRow; row <= lastRow; ++row) {
        auto* line = reinterpret_cast<std::uint32_t*>(image.scanLine(row));
        // Distances are measured from pixel centres, so a glow centred at 10.5 peaks in pixel 10.
        const double dy = row + 0.5 - centre.y();
        for (int column = firstColumn; column <= lastColumn; ++column) {
            const double dx = column + 0.5 - centre.x();
            const double t = std::sqrt(dx * dx + dy * dy) / radius;
            if (t >= 1) continue;
            // The mix is made between premultiplied colours, so a fully transparent outer colour
            // adds no hue of its own to the fade.
            line[column] = blended(line[column], from.a + (to.a - from.a) * t, from.r + (to.r - from.r) * t,
                                   from.g + (to.g - from.g) * t, from.b + (to.b - from.b) * t, blend);
        }
    }
}

void layOver(QImage& into, const QImage& from, Blend blend)
{
    // Both images meet at their top left corners, and only the shared area is touched.
    const int rows = std::min(into.height(), from.height());
    const int columns = std::min(into.width(), from.width());
    for (int row = 0; row < rows; ++row) {
        auto* target = reinterpret_cast<std::uint32_t*>(into.scanLine(row));
        const auto* source = reinterpret_cast<const std::uint32_t*>(from.constScanLine(row));
        for (int column = 0; column < columns; ++column) {
            if (source[column] != 0) target[column] = packedBlend(target[column], source[column], blend);
        }
    }
}

void layOverScaled(QImage& into, const QImage& from, Blend blend)
{
    // Besides having nothing to draw, a null image has zero width, which would break the division
    // and the clamp range in picks.
    if (into.isNull() || from.isNull()) return;
    // Pixel centres meet pixel centres: each target pixel takes the source's
    // four nearest, weighted in 256ths; the columns' picks are worked out once.
    struct Pick {
        int left;
        int right;
        std::uint32_t weight; // of the right one, 0…256
    };
    const auto picks = [](int targetCount, int sourceCount) {
        std::vector<Pick> list(static_cast<std::size_t>(targetCount));
        const double step = static_cast<double>(sourceCount) / targetCount;
        for (int i = 0; i < targetCount; ++i) {
            // From 2 source pixels to 4 target ones, the second lands at 1.5 × 0.5 − 0.5 = 0.25:
            // left 0, right 1, weight 64. The clamp makes the edges repeat the outermost pixel.
            const double at = std::clamp((i + 0.5) * step - 0.5, 0.0, sourceCount - 1.0);
            const int left = static_cast<int>(at);
            list[static_cast<std::size_t>(i)] = Pick{left, std::min(left + 1, sourceCount - 1),
                                                     static_cast<std::uint32_t>(std::lround((at - left) * 256))};
        }
        return list;
    };
    const auto columns = picks(into.width(), from.width());
    const auto rows = picks(into.height(), from.height());
    for (int row = 0; row < into.height(); ++row) {
        const Pick& y = rows[static_cast<std::size_t>(row)];
        const auto* top = reinterpret_cast<const std::uint32_t*>(from.constScanLine(y.left));
        const auto* bottom = reinterpret_cast<const std::uint32_t*>(from.constScanLine(y.right));
        auto* target = reinterpret_cast<std::uint32_t*>(into.scanLine(row));
        for (int column = 0; column < into.width(); ++column) {
            const Pick& x = columns[static_cast<std::size_t>(column)];
            const std::uint32_t a = top[x.left], b = top[x.right], c = bottom[x.left], d = bottom[x.right];
            // Four empty pixels can only mix to an empty one, which changes nothing under either
            // blend.
            if ((a | b | c | d) == 0) continue;
            const std::uint32_t source = interpolated(interpolated(a, b, x.weight), interpolated(c, d, x.weight), y.weight);
            if (source != 0) target[column] = packedBlend(target[column], source, blend);
        }
    }
}

} // namespace Pelloran::SoftPixels
