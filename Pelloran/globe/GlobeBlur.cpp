/*
 * Blurs an image in place by running three box averages one after another, which together come
 * close to a Gaussian. Each box goes over the rows and then the columns, through a scratch line
 * that is copied back. Pixels beyond the edges count as transparent, so an opaque image fades
 * towards its border.
 */
#include "Pelloran/globe/GlobeBlur.h"

#include <QtGui/QImage>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

namespace Pelloran {

namespace {

// Half-widths of three boxes whose succession approximates the Gaussian.
std::array<int, 3> boxRadii(double sigma)
{
    // For a sigma of 2 the ideal width is the root of 17, about 4.12. That gives a lower width of
    // 3 and an upper of 5; m is 1.5 and rounds to 2, so the widths are 3, 3, 5 and the radii 1, 1,
    // 2.
    const double ideal = std::sqrt(12.0 * sigma * sigma / 3 + 1);
    int lower = static_cast<int>(std::floor(ideal));
    // A box needs an odd width to have a pixel at its centre.
    if (lower % 2 == 0) --lower;
    const int upper = lower + 2;
    const double m = (12 * sigma * sigma - 3.0 * lower * lower - 4.0 * 3 * lower - 3 * 3) / (-4.0 * lower - 4);
    const int smallCount = static_cast<int>(std::lround(m));
    std::array<int, 3> radii{};
    for (int i = 0; i < 3; ++i) radii[static_cast<std::size_t>(i)] = ((i < smallCount ? lower : upper) - 1) / 2;
    return radii;
}

// One box pass along a line of `count` pixels `stride` apart, from `source` into the contiguous `target`.
void boxLine(const std::uint32_t* source, std::uint32_t* target, int count, int stride, int radius)
{
    const int width = 2 * radius + 1;
    std::array<std::uint32_t, 4> sum{};
    const auto channel = [](std::uint32_t pixel, int c) { return (pixel >> (8 * c)) & 0xFF; };
    const auto at = [&](int i) -> std::uint32_t { return (i < 0 || i >= count) ? 0u : source[static_cast<std::ptrdiff_t>(i) * stride]; };
    // Fills the window around pixel 0. The loop below then slides it by one pixel at a time, so
    // the cost per pixel does not grow with the radius.
    for (int i = -radius; i <= radius; ++i) {
        const std::uint32_t pixel = at(i);
        for (int c = 0; c < 4; ++c) sum[static_cast<std::size_t>(c)] += channel(pixel, c);
    }
    for (int i = 0; i < count; ++i) {
        std::uint32_t out = 0;
        // Adding half the width rounds to the nearest value. A full window of 255s still gives
        // 255, so no channel spills into the next.
        for (int c = 0; c < 4; ++c) out |= ((sum[static_cast<std::size_t>(c)] + static_cast<std::uint32_t>(width) / 2) / static_cast<std::uint32_t>(width)) << (8 * c);
        target[i] = out;
        // The source is read again here for a pixel already passed, which is why the target must
        // be a separate line.
        const std::uint32_t leaving = at(i - radius);
        const std::uint32_t entering = at(i + radius + 1);
        for (int c = 0; c < 4; ++c) {
            sum[static_cast<std::size_t>(c)] += channel(entering, c);
            sum[static_cast<std::size_t>(c)] -= channel(leaving, c);
        }
    }
}

} // namespace

void blurImage(QImage& image, double sigmaPixels)
{
    // Written as a negation so that a sigma that is not a number returns here too.
    if (image.isNull() || !(sigmaPixels > 0.3)) return;
    // Averaging needs premultiplied colour; otherwise the hidden colour of transparent pixels
    // would bleed into their neighbours.
    if (image.format() != QImage::Format_ARGB32_Premultiplied) image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int width = image.width();
    const int height = image.height();
    // Counted in pixels rather than bytes, and it may exceed the width where rows are padded.
    const int stride = static_cast<int>(image.bytesPerLine() / 4);
    auto* pixels = reinterpret_cast<std::uint32_t*>(image.bits());
    std::vector<std::uint32_t> line(static_cast<std::size_t>(std::max(width, height)));
    for (const int radius : boxRadii(sigmaPixels)) {
        // A radius of 0 is a box one pixel wide, which would change nothing.
        if (radius < 1) continue;
        for (int y = 0; y < height; ++y) {
            std::uint32_t* row = pixels + static_cast<std::ptrdiff_t>(y) * stride;
            boxLine(row, line.data(), width, 1, radius);
            std::copy_n(line.data(), width, row);
        }
        for (int x = 0; x < width; ++x) {
            boxLine(pixels + x, line.data(), height, stride, radius);
            for (int y = 0; y < height; ++y) pixels[static_cast<std::ptrdiff_t>(y) * stride + x] = line[static_cast<std::size_t>(y)];
        }
    }
}

} // namespace Pelloran
