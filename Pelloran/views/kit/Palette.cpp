/*
 * Builds the full set of colours for a scheme and offers the small colour helpers they are made
 * with. The constructor passes the new palette by value through one of two theme functions and
 * assigns the result back. Washes, hairlines and panels are derived from white or from the theme's
 * ink, so they follow when that base changes. The brand colours stand apart and take no scheme.
 */
#include "Pelloran/views/kit/Palette.h"

#include <QtGui/QLinearGradient>

namespace Pelloran {

QColor srgb(int red, int green, int blue, double opacity)
{
    QColor color(red, green, blue);
    color.setAlphaF(static_cast<float>(opacity));
    return color;
}

// Multiplies the opacity instead of replacing it: a colour at 0.5 with a factor of 0.1 ends at
// 0.05.
QColor withOpacity(const QColor& color, double opacity)
{
    QColor result = color;
    result.setAlphaF(static_cast<float>(color.alphaF() * opacity));
    return result;
}

QString styleSheetColor(const QColor& color)
{
    return QStringLiteral("rgba(%1, %2, %3, %4)").arg(color.red()).arg(color.green()).arg(color.blue()).arg(color.alpha());
}

namespace {

const QColor white(255, 255, 255);

Palette voidTheme(Palette palette)
{
    palette.window = srgb(9, 8, 15);
    palette.raised = srgb(20, 17, 30);
    palette.ink = srgb(241, 238, 248);
    palette.ink2 = srgb(163, 157, 181);
    palette.ink3 = srgb(126, 120, 145);
    palette.inkFaint = withOpacity(palette.ink, 0.1);
    palette.hairline = withOpacity(white, 0.075);
    palette.edgeHi = withOpacity(white, 0.17);
    palette.edgeLo = withOpacity(white, 0.055);
    palette.panel = withOpacity(white, 0.026);
    palette.panel2 = withOpacity(white, 0.05);
    palette.context = srgb(106, 100, 128);
    palette.violet = srgb(149, 105, 254);
    palette.orange = srgb(254, 132, 61);
    palette.bloom = 0.22;
    return palette;
}

// The ink must be set before the washes, since inkFaint, hairline, edgeLo and panel2 are computed
// from it here. A field left out would stay an invalid colour.
Palette labTheme(Palette palette)
{
    palette.window = srgb(248, 247, 251);
    palette.raised = white;
    palette.ink = srgb(18, 15, 28);
    palette.ink2 = srgb(87, 81, 106);
    palette.ink3 = srgb(110, 104, 130);
    palette.inkFaint = withOpacity(palette.ink, 0.09);
    palette.hairline = withOpacity(palette.ink, 0.08);
    palette.edgeHi = white;
    palette.edgeLo = withOpacity(palette.ink, 0.09);
    palette.panel = withOpacity(white, 0.7);
    palette.panel2 = withOpacity(palette.ink, 0.045);
    palette.context = srgb(143, 137, 162);
    palette.violet = srgb(127, 60, 242);
    palette.orange = srgb(235, 98, 2);
    palette.bloom = 0.12;
    return palette;
}

} // namespace

// The bloom needs a value before the body runs, because *this is copied into the theme function.
// Any scheme other than dark gets the light theme.
Palette::Palette(ColorScheme scheme) : bloom(0)
{
    *this = scheme == ColorScheme::dark ? voidTheme(*this) : labTheme(*this);
}

namespace Brand {

std::array<QColor, 3> colors() { return {srgb(149, 105, 254), srgb(196, 107, 200), srgb(254, 132, 61)}; }

QLinearGradient gradient(const QPointF& start, const QPointF& end)
{
    QLinearGradient gradient(start, end);
    const auto stops = colors();
    gradient.setColorAt(0.0, stops[0]);
    gradient.setColorAt(0.5, stops[1]);
    gradient.setColorAt(1.0, stops[2]);
    return gradient;
}

} // namespace Brand

} // namespace Pelloran
