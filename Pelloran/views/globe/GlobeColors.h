#pragma once

#include "Pelloran/views/kit/ColorScheme.h"

#include <QtGui/QColor>
#include <QtGui/QImage>

#include <cstdint>

namespace Pelloran {

// The four colours of the globes (0xRRGGBB) for one appearance.
struct GlobeColors {
    std::uint32_t hi = 0;     // fast reads, the scan head, highlights
    std::uint32_t violet = 0; // ordinary reads, the dust, the ring
    std::uint32_t ember = 0;  // slow regions, a failed test's ring
    std::uint32_t red = 0;    // unreadable regions, the first bad block
    bool dark = false;

    static GlobeColors forScheme(ColorScheme scheme);
    bool operator==(const GlobeColors&) const = default;
};

// A 0xRRGGBB colour at an opacity.
QColor globeColor(std::uint32_t rgb, double opacity = 1.0);

// The soft round glow of a colour (64 × 64 pixels), made once per colour for
// the life of the process. Main thread only.
const QImage& glowSprite(std::uint32_t rgb);

} // namespace Pelloran
