/*
 * Turns an OKLab colour into a displayable one in three steps: the matrices give linear light,
 * each channel is clamped, then encoded for sRGB.
 */
#include "Pelloran/views/kit/OKLab.h"

#include <QtGui/QColor>

#include <algorithm>
#include <cmath>

namespace Pelloran {

LinearRGB OKLab::linear() const
{
    // Cone responses still as cube roots; cubing them undoes that. With l = 1 and a = b = 0 all
    // three are 1, and each row below sums to 1: white.
    const double lp = l + 0.3963377774 * a + 0.2158037573 * b;
    const double mp = l - 0.1055613458 * a - 0.0638541728 * b;
    const double sp = l - 0.0894841775 * a - 1.2914855480 * b;
    const double lc = lp * lp * lp;
    const double mc = mp * mp * mp;
    const double sc = sp * sp * sp;
    return {
        +4.0767416621 * lc - 3.3077115913 * mc + 0.2309699292 * sc,
        -1.2684380046 * lc + 2.6097574011 * mc - 0.3413193965 * sc,
        -0.0041960863 * lc - 0.7034186147 * mc + 1.7076147010 * sc,
    };
}

double srgbEncoded(double linear)
{
    if (linear <= 0.0031308) return 12.92 * linear;
    return 1.055 * std::pow(linear, 1.0 / 2.4) - 0.055;
}

QColor OKLab::color() const
{
    // NaN compares false both ways, so it would pass std::clamp untouched; it counts as 0.
    const auto clamped = [](double channel) { return channel > 0 ? std::min(channel, 1.0) : 0.0; };
    // Clamped before encoding, so srgbEncoded gets only 0…1: a channel of 1.2 becomes 1.
    const LinearRGB rgb = linear();
    return QColor::fromRgbF(static_cast<float>(srgbEncoded(clamped(rgb.red))),
                            static_cast<float>(srgbEncoded(clamped(rgb.green))),
                            static_cast<float>(srgbEncoded(clamped(rgb.blue))), 1.0f);
}

} // namespace Pelloran
