#pragma once

class QColor;

namespace Pelloran {

// Linear-light sRGB channels, unclamped: out-of-gamut colours fall outside 0…1.
struct LinearRGB {
    double red = 0;
    double green = 0;
    double blue = 0;
};

// A colour in the OKLab space. Health colours are defined here so their
// lightness steps look even across tiers.
struct OKLab {
    double l = 0;
    double a = 0;
    double b = 0;

    bool operator==(const OKLab&) const = default;

    // The published OKLab inverse transform, before any clamping.
    LinearRGB linear() const;
    // The displayable colour: each linear channel clamped to 0…1 on its own
    // (no gamut mapping, so an out-of-gamut colour shifts hue), fully opaque.
    QColor color() const;
};

// The standard sRGB transfer function: linear light in 0…1 to the encoded value.
double srgbEncoded(double linear);

} // namespace Pelloran
