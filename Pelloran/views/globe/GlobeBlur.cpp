/*
 * Blurs an image in place with three successive box averages, each run along the rows and then
 * down the columns. blurImage takes the box sizes from boxRadii and hands boxLine one line at a
 * time, copied into a padded buffer so that the output can overwrite the source. The boxes keep a
 * running sum, so the cost per pixel does not grow with the blur's radius.
 */
#include "Pelloran/views/globe/GlobeBlur.h"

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
    // Widths must be odd for a box to centre on its pixel, so the ideal width is bracketed by two
    // odd ones. For sigma 2 the ideal is about 4.12, lower becomes 3 and upper 5; m is 1.5, which
    // rounds to 2 small boxes, and the radii are 1, 1 and 2.
    const double ideal = std::sqrt(12.0 * sigma * sigma / 3 + 1);
    int lower = static_cast<int>(std::floor(ideal));
    if (lower % 2 == 0) --lower;
    const int upper = lower + 2;
    const double m = (12 * sigma * sigma - 3.0 * lower * lower - 4.0 * 3 * lower - 3 * 3) / (-4.0 * lower - 4);
    const int smallCount = static_cast<int>(std::lround(m));
    std::array<int, 3> radii{};
    for (int i = 0; i < 3; ++i) radii[static_cast<std::size_t>(i)] = ((i < smallCount ? lower : upper) - 1) / 2;
    return radii;
}

// One box pass over a line held in `padded` (the line with `radius` clear
// pixels on each side), into the contiguous `target` of `count` pixels.
void boxLine(const std::uint32_t* padded, std::uint32_t* target, int count, int radius)
{
    const auto width = static_cast<std::uint32_t>(2 * radius + 1);
    // Division by the box's width as a multiplication by its 16-bit reciprocal.
    const std::uint32_t reciprocal = (65536u + width / 2) / width;
    std::uint32_t sum0 = 0, sum1 = 0, sum2 = 0, sum3 = 0;
    // The sums start one pixel short of a full box; the loop below adds the entering pixel before
    // it writes and drops the leaving one after.
    for (int i = 0; i < 2 * radius; ++i) {
        const std::uint32_t pixel = padded[i];
        sum0 += pixel & 0xFF;
        sum1 += (pixel >> 8) & 0xFF;
        sum2 += (pixel >> 16) & 0xFF;
        sum3 += pixel >> 24;
    }
    for (int i = 0; i < count; ++i) {
        const std::uint32_t entering = padded[i + 2 * radius];
        sum0 += entering & 0xFF;
        sum1 += (entering >> 8) & 0xFF;
        sum2 += (entering >> 16) & 0xFF;
        sum3 += entering >> 24;
        // A reciprocal rounded up can carry a very wide box past 255, which would spill into the
        // next channel.
        target[i] = std::min((sum0 * reciprocal) >> 16, 255u) | (std::min((sum1 * reciprocal) >> 16, 255u) << 8) |
                    (std::min((sum2 * reciprocal) >> 16, 255u) << 16) | (std::min((sum3 * reciprocal) >> 16, 255u) << 24);
        const std::uint32_t leaving = padded[i];
        sum0 -= leaving & 0xFF;
        sum1 -= (leaving >> 8) & 0xFF;
        sum2 -= (leaving >> 16) & 0xFF;
        sum3 -= leaving >> 24;
    }
}

} // namespace

void blurImage(QImage& image, double sigmaPixels)
{
    if (image.isNull() || !(sigmaPixels > 0.3)) return;
    if (image.format() != QImage::Format_ARGB32_Premultiplied) image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int width = image.width();
    const int height = image.height();
    const int stride = static_cast<int>(image.bytesPerLine() / 4);
    // bits() detaches the image from copies that share its pixels. It has to follow the
    // conversion, which replaces the buffer.
    auto* pixels = reinterpret_cast<std::uint32_t*>(image.bits());
    const int longest = std::max(width, height);
    std::vector<std::uint32_t> padded;
    std::vector<std::uint32_t> line(static_cast<std::size_t>(longest));
    for (const int radius : boxRadii(sigmaPixels)) {
        // A radius of 0 is a box of one pixel and changes nothing: sigma 1 gives 0, 0 and 1, so
        // one pass runs.
        if (radius < 1) continue;
        padded.assign(static_cast<std::size_t>(longest + 2 * radius), 0);
        for (int y = 0; y < height; ++y) {
            std::uint32_t* row = pixels + static_cast<std::ptrdiff_t>(y) * stride;
            std::copy_n(row, width, padded.begin() + radius);
            boxLine(padded.data(), row, width, radius);
        }
        for (int x = 0; x < width; ++x) {
            for (int y = 0; y < height; ++y) {
                padded[static_cast<std::size_t>(y + radius)] = pixels[static_cast<std::ptrdiff_t>(y) * stride + x];
            }
            // A column is not contiguous in the image, so its result goes through line and is then
            // scattered back.
            boxLine(padded.data(), line.data(), height, radius);
            for (int y = 0; y < height; ++y) pixels[static_cast<std::ptrdiff_t>(y) * stride + x] = line[static_cast<std::size_t>(y)];
        }
    }
}

} // namespace Pelloran
