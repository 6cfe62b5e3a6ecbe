/*
 * Works out the colours and measures of a button from its style, size, scheme and state, without
 * drawing anything. Each look starts from the defaults of its struct, and the branch for the style
 * overrides what differs. Hover and press enter as amounts, so an animated button passes smoothly
 * through the looks in between.
 */
#include "Pelloran/kit/ButtonLook.h"

#include "Pelloran/kit/Palette.h"

#include <algorithm>

namespace Pelloran {

QColor hoverTint(ColorScheme scheme)
{
    return scheme == ColorScheme::dark ? srgb(255, 255, 255, 0.07) : srgb(18, 15, 28, 0.06);
}

QColor brightened(const QColor& color, double amount)
{
    // Held within 0 to 1, as adding 0.12 to a channel at 0.95 would overshoot. Opacity is left as
    // it was.
    const auto channel = [amount](float value) { return std::clamp(value + static_cast<float>(amount), 0.0f, 1.0f); };
    return QColor::fromRgbF(channel(color.redF()), channel(color.greenF()), channel(color.blueF()), color.alphaF());
}

QColor mixed(const QColor& a, const QColor& b, double t)
{
    // t is not clamped here, so the caller must keep it within 0 to 1.
    const auto mix = [t](float from, float to) { return static_cast<float>(from + (to - from) * t); };
    return QColor::fromRgbF(mix(a.redF(), b.redF()), mix(a.greenF(), b.greenF()), mix(a.blueF(), b.blueF()),
                            mix(a.alphaF(), b.alphaF()));
}

ButtonLook buttonLook(ButtonStyle style, bool large, ColorScheme scheme, bool enabled, double hover, double press)
{
    const Palette palette(scheme);
    // Clamped so that an amount slightly past its end, say 1.05, gives the plain hovered look.
    // Being disabled clears hover but not press.
    const double hovered = enabled ? std::clamp(hover, 0.0, 1.0) : 0.0;
    const double pressed = std::clamp(press, 0.0, 1.0);
    const double enabledOpacity = enabled ? 1.0 : 0.4;
    const QColor clear(0, 0, 0, 0);

    ButtonLook look;
    look.scale = 1 - 0.02 * pressed;
    switch (style) {
    case ButtonStyle::primary:
        look.fontPoints = large ? 13 : 12;
        // Text and fill swap the usual roles: the window colour on ink.
        look.text = palette.window;
        look.horizontalInset = large ? 14 : 10;
        look.height = large ? 32 : 26;
        look.cornerRadius = large ? 10 : 8;
        look.fillColor = palette.ink;
        look.brightness = hovered * (scheme == ColorScheme::dark ? 0.06 : 0.12);
        // The two effects multiply: fully pressed gives 0.85, disabled gives 0.4, and both
        // together 0.34.
        look.opacity = (1 - 0.15 * pressed) * enabledOpacity;
        break;
    case ButtonStyle::secondary:
        look.fontPoints = large ? 13 : 12;
        look.text = palette.ink;
        look.horizontalInset = large ? 14 : 10;
        look.height = large ? 32 : 26;
        look.cornerRadius = large ? 10 : 8;
        look.fillColor = palette.panel2;
        look.hoverTint = withOpacity(hoverTint(scheme), hovered);
        look.pressTint = withOpacity(hoverTint(scheme), pressed);
        look.border = ButtonLook::Border::edgeGradient;
        look.borderWidth = 1;
        look.edgeTop = palette.edgeHi;
        look.edgeBottom = palette.edgeLo;
        look.opacity = enabledOpacity;
        break;
    case ButtonStyle::ghost:
        look.fontPoints = 12;
        look.text = mixed(palette.ink2, palette.ink, hovered);
        look.horizontalInset = 8;
        look.height = 26;
        look.cornerRadius = 8;
        // The ghost style has no resting fill of its own, so the tint goes in as the fill and the
        // separate hover tint stays clear.
        look.fillColor = withOpacity(hoverTint(scheme), hovered);
        look.opacity = enabledOpacity;
        break;
    case ButtonStyle::brand:
        look.fontPoints = 13;
        // The same in both schemes, unlike the other styles, whose text comes from the palette.
        look.text = srgb(11, 8, 18);
        look.horizontalInset = 14;
        look.height = 32;
        look.cornerRadius = 10;
        // The gradient takes the place of a fill colour, which stays unset. Opacity is not set
        // either, so it remains 1 even when disabled.
        look.fill = ButtonLook::Fill::brandGradient;
        look.border = ButtonLook::Border::brandOverlay;
        look.borderWidth = 0.5;
        look.edgeBottom = srgb(255, 255, 255, 0.35);
        look.shadowOpacity = 0.28 + 0.10 * hovered;
        look.shadowRadius = 14;
        look.shadowOffsetY = 8;
        // Pressing darkens; hovering, when not pressed, lightens.
        look.brightness = (1 - pressed) * 0.06 * hovered - 0.05 * pressed;
        break;
    }
    // Styles that set no tint leave an invalid QColor, whose alpha is unspecified; a transparent
    // one can be painted without a check.
    if (!look.pressTint.isValid()) look.pressTint = clear;
    if (!look.hoverTint.isValid()) look.hoverTint = clear;
    return look;
}

} // namespace Pelloran
