/*
 * Turns a button's style and state into plain numbers and colours, and works out the geometry
 * around it; nothing here draws. buttonLook describes one moment of the hover and press animation,
 * and buttonContentLayout, buttonGlowMargins and buttonOverhang then read that look to place the
 * content and to tell how far the painting spills over. The focus ring functions share one routine
 * and need just a shape, a radius and a palette. Apart from the attention colours, which are built
 * once, no state is kept between calls, so a change of hover or press needs a fresh look.
 */
#include "Pelloran/views/kit/ButtonLook.h"

#include "Pelloran/views/kit/Palette.h"

#include "Pelloran/views/kit/Symbols.h"

#include <algorithm>

namespace Pelloran {

ButtonContent ButtonContent::symbolOnly(std::string symbol, const QString& spokenName)
{
    // The empty title makes hasTitle() false and leaves accessibleName() nothing to fall back on,
    // so the spoken name has to come from the caller.
    ButtonContent content{QString()};
    content.symbol = std::move(symbol);
    content.spokenName = spokenName;
    return content;
}

ButtonContent ButtonContent::symbolAndTitle(std::string symbol, const QString& text)
{
    ButtonContent content{text};
    content.symbol = std::move(symbol);
    return content;
}

ButtonContent ButtonContent::titleAndDetail(const QString& text, const QString& detail)
{
    ButtonContent content{text};
    // No spoken name is set, so accessibleName() joins the two, as in "Check, 2 min".
    content.detail = detail;
    return content;
}

ButtonContentLayout buttonContentLayout(const ButtonLook& look, std::optional<double> titleWidth, bool hasSymbol)
{
    ButtonContentLayout layout;
    if (hasSymbol) {
        layout.symbolSide = Symbols::side(look.fontPoints);
        layout.contentWidth = layout.symbolSide;
    }
    if (titleWidth) {
        // The gap is added with the title, so a lone symbol gets none. A title 50 wide at inset 10
        // gives a width of 70 by itself; after a symbol 14 wide it starts at 20 and the button is
        // 90 wide.
        if (hasSymbol) layout.contentWidth += buttonSymbolSpacing;
        layout.titleOffset = layout.contentWidth;
        layout.contentWidth += std::max(*titleWidth, 0.0);
    }
    layout.width = layout.contentWidth + 2 * look.horizontalInset;
    return layout;
}

FocusRing focusRingAlong(const QRectF& line, double radius, const Palette& palette)
{
    FocusRing ring;
    ring.rect = line;
    // An inside ring in a shape whose corner radius is below 3 would come out negative; its
    // corners become square instead.
    ring.radius = std::max(radius, 0.0);
    ring.width = focusRingWidth;
    ring.color = withOpacity(palette.violet, focusRingOpacity);
    return ring;
}

FocusRing focusRing(const QRectF& shape, double cornerRadius, const Palette& palette)
{
    // The line is stroked around its centre, so that centre lies the gap plus half the width away:
    // 2 + 1 = 3. The radius grows by the same 3 to keep the curves concentric, so corners of 8 get
    // a ring of 11.
    const double centre = focusRingGap + focusRingWidth / 2;
    return focusRingAlong(shape.adjusted(-centre, -centre, centre, centre), cornerRadius + centre, palette);
}

FocusRing focusRing(const QRectF& shape, double cornerRadius, ColorScheme scheme)
{
    return focusRing(shape, cornerRadius, Palette(scheme));
}

FocusRing focusRingInside(const QRectF& shape, double cornerRadius, const Palette& palette)
{
    const double centre = focusRingGap + focusRingWidth / 2;
    // Going inward, the radius shrinks along with the rectangle: corners of 8 get a ring of 5.
    return focusRingAlong(shape.adjusted(centre, centre, -centre, -centre), cornerRadius - centre, palette);
}

QMarginsF buttonGlowMargins(const ButtonLook& look)
{
    if (look.shadowOpacity <= 0) return {};
    // The glow is the shape widened by half its radius on every side, moved down by its offset.
    const double reach = look.shadowRadius * 0.5;
    // The brand look, with radius 14 and offset 8, gives 7 left and right, 15 below and 0 above,
    // where 7 - 8 would be negative.
    return {reach, std::max(reach - look.shadowOffsetY, 0.0), reach, reach + look.shadowOffsetY};
}

QMarginsF buttonOverhang(const ButtonLook& look)
{
    const double ring = focusRingGap + focusRingWidth;
    const QMarginsF glow = buttonGlowMargins(look);
    // Each side takes the larger reach, not the sum, since glow and ring both start from the
    // button's edge. For the brand look that is 7, 4, 7 and 15; without a glow it is 4 all round.
    return {std::max(glow.left(), ring), std::max(glow.top(), ring), std::max(glow.right(), ring),
            std::max(glow.bottom(), ring)};
}

QColor hoverTint(ColorScheme scheme)
{
    return scheme == ColorScheme::dark ? srgb(255, 255, 255, 0.07) : srgb(18, 15, 28, 0.06);
}

QColor brightened(const QColor& color, double amount)
{
    // Clamping keeps a channel near either end in range: 0.98 + 0.06 stops at 1. The alpha is
    // passed on unchanged.
    const auto channel = [amount](float value) { return std::clamp(value + static_cast<float>(amount), 0.0f, 1.0f); };
    return QColor::fromRgbF(channel(color.redF()), channel(color.greenF()), channel(color.blueF()), color.alphaF());
}

QColor mixed(const QColor& a, const QColor& b, double t)
{
    // t is not clamped here, so the caller must keep it within 0 to 1; buttonLook passes its
    // clamped hover.
    const auto mix = [t](float from, float to) { return static_cast<float>(from + (to - from) * t); };
    return QColor::fromRgbF(mix(a.redF(), b.redF()), mix(a.greenF(), b.greenF()), mix(a.blueF(), b.blueF()),
                            mix(a.alphaF(), b.alphaF()));
}

const std::vector<QColor>& attentionColors()
{
    static const std::vector<QColor> colors{srgb(255, 176, 84), srgb(254, 132, 61), srgb(242, 95, 58)};
    return colors;
}

ButtonLook buttonLook(ButtonStyle style, bool large, ColorScheme scheme, bool enabled, double hover, double press)
{
    const Palette palette(scheme);
    // Clamped because a spring can overshoot its end values. A disabled button drops hover but not
    // press, so it still shrinks when pressed.
    const double hovered = enabled ? std::clamp(hover, 0.0, 1.0) : 0.0;
    const double pressed = std::clamp(press, 0.0, 1.0);
    const double enabledOpacity = enabled ? 1.0 : 0.4;
    const QColor clear(0, 0, 0, 0);

    ButtonLook look;
    look.scale = 1 - 0.02 * pressed;
    switch (style) {
    case ButtonStyle::primary:
        look.fontPoints = large ? 13 : 12;
        look.text = palette.window;
        look.horizontalInset = large ? 14 : 10;
        look.height = large ? 32 : 26;
        look.cornerRadius = large ? 10 : 8;
        look.fillColor = palette.ink;
        look.brightness = hovered * (scheme == ColorScheme::dark ? 0.06 : 0.12);
        // The two factors multiply: fully pressed gives 0.85, disabled 0.4, and both together
        // 0.34.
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
        look.fillColor = withOpacity(hoverTint(scheme), hovered);
        look.opacity = enabledOpacity;
        break;
    case ButtonStyle::brand:
        look.fontPoints = 13;
        look.text = srgb(11, 8, 18);
        look.horizontalInset = 14;
        look.height = 32;
        look.cornerRadius = 10;
        look.fill = ButtonLook::Fill::brandGradient;
        look.border = ButtonLook::Border::brandOverlay;
        look.borderWidth = 0.5;
        // brandOverlay takes its line colour from edgeBottom alone, so edgeTop stays unset.
        look.edgeBottom = srgb(255, 255, 255, 0.35);
        look.shadowOpacity = 0.28 + 0.10 * hovered;
        look.glowColor = srgb(149, 105, 254);
        look.shadowRadius = 14;
        look.shadowOffsetY = 8;
        // Pressing darkens; hovering, when not pressed, lightens.
        look.brightness = (1 - pressed) * 0.06 * hovered - 0.05 * pressed;
        break;
    case ButtonStyle::attention:
        look.fontPoints = large ? 13 : 12;
        look.semibold = true;
        look.text = srgb(28, 13, 4);
        look.horizontalInset = large ? 14 : 10;
        look.height = large ? 32 : 26;
        look.cornerRadius = large ? 10 : 8;
        look.fill = ButtonLook::Fill::attentionGradient;
        look.border = ButtonLook::Border::brandOverlay;
        look.borderWidth = 0.5;
        look.edgeBottom = srgb(255, 255, 255, 0.35);
        // No glow at all when disabled, hovered or not.
        look.shadowOpacity = enabled ? 0.30 + 0.12 * hovered : 0.0;
        look.glowColor = srgb(254, 132, 61);
        look.shadowRadius = large ? 12 : 9;
        look.shadowOffsetY = large ? 6 : 4;
        // Pressing darkens, and wins over hovering, which lightens.
        look.brightness = (1 - pressed) * 0.05 * hovered - 0.05 * pressed;
        look.opacity = enabledOpacity;
        break;
    }
    // A QColor that was never set is invalid, not transparent, so styles without tints get a clear
    // one here. Just the tints are covered: with a gradient fill, fillColor stays invalid.
    if (!look.pressTint.isValid()) look.pressTint = clear;
    if (!look.hoverTint.isValid()) look.hoverTint = clear;
    return look;
}

} // namespace Pelloran
