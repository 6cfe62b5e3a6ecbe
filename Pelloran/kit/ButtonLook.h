#pragma once

#include "Pelloran/kit/ColorScheme.h"

#include <QtGui/QColor>

namespace Pelloran {

// The four shared button styles, by rank: the one main action (primary),
// ordinary actions (secondary), quiet actions (ghost) and the single call to
// action in the brand gradient (brand).
enum class ButtonStyle { primary, secondary, ghost, brand };

// Everything a button of one style draws, for its state. `hover` and `press`
// run from 0 to 1 (animated with the quick spring), so in-between values give
// the in-between look; 0 and 1 give exactly the style's two states.
struct ButtonLook {
    enum class Fill { solid, brandGradient };
    enum class Border { none, edgeGradient, brandOverlay };

    double fontPoints = 12;
    QColor text;
    double horizontalInset = 10;
    double height = 26;
    double cornerRadius = 8;

    // Back to front: the press tint, the hover tint, then the fill.
    QColor pressTint;
    QColor hoverTint;
    Fill fill = Fill::solid;
    QColor fillColor;

    Border border = Border::none;
    double borderWidth = 0;
    QColor edgeTop;    // edgeGradient: top colour
    QColor edgeBottom; // edgeGradient: bottom colour; brandOverlay: the line colour

    double shadowOpacity = 0; // brand: its violet glow under the button
    double shadowRadius = 0;
    double shadowOffsetY = 0;

    double brightness = 0; // added to every colour channel of the whole button
    double opacity = 1;
    double scale = 1;
};

// The tint under a hovered secondary or ghost button.
QColor hoverTint(ColorScheme scheme);

// `large` only matters for primary and secondary. A disabled button shows no
// hover effect; the brand style keeps its full opacity when disabled.
ButtonLook buttonLook(ButtonStyle style, bool large, ColorScheme scheme, bool enabled, double hover, double press);

// A colour with `amount` added to each channel, as a brightness adjustment does.
QColor brightened(const QColor& color, double amount);
// The straight mix of two colours, channels and opacity, at t from 0 (a) to 1 (b).
QColor mixed(const QColor& a, const QColor& b, double t);

} // namespace Pelloran
