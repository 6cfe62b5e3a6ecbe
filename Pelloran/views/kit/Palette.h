#pragma once

#include "Pelloran/views/kit/ColorScheme.h"

#include <QtCore/QString>
#include <QtGui/QColor>

#include <array>

class QLinearGradient;
class QPointF;

namespace Pelloran {

// The colours of one theme: the dark theme "Void" or the light theme "Lab".
// Views never hard-code colours; they build the palette of their scheme.
struct Palette {
    explicit Palette(ColorScheme scheme);

    QColor window;   // the window's base colour
    QColor raised;   // surfaces that stand above the window
    QColor ink;      // text and glyphs, strongest
    QColor ink2;     // secondary text
    QColor ink3;     // tertiary text, captions
    QColor inkFaint; // a faint wash of ink (unlit segments and bars, tracks)
    QColor hairline; // 1-pt separators
    QColor edgeHi;   // the light end of a card's edge
    QColor edgeLo;   // the dark end of a card's edge
    QColor panel;    // a card's fill
    QColor panel2;   // a second fill
    QColor context;
    QColor violet; // brand accent
    QColor orange; // brand accent, warnings
    double bloom;  // the opacity of glows (not a colour)

    bool operator==(const Palette&) const = default;
};

// An sRGB colour from 8-bit components at the given opacity.
QColor srgb(int red, int green, int blue, double opacity = 1.0);
// The colour at a multiple of its own opacity.
QColor withOpacity(const QColor& color, double opacity);
// The colour as a style sheet writes it: "rgba(r, g, b, a)", each 0 to 255.
QString styleSheetColor(const QColor& color);

namespace Brand {

// The brand's three colours, violet through pink to orange; the same in both themes.
std::array<QColor, 3> colors();
// A linear gradient through the three colours, evenly spaced, from start to end.
QLinearGradient gradient(const QPointF& start, const QPointF& end);

} // namespace Brand

} // namespace Pelloran
