/*
 * Pins the drawing values a button gets from its style, size, colour scheme, enabled flag and its
 * hover and press amounts, where 0 is at rest and 1 is fully on. Most tests call buttonLook
 * directly and compare colours, opacity, scale and shadow with a Palette or with literal values.
 * The colour helpers it can be read alongside, brightened and mixed, have their own test. The last
 * test builds real widgets and checks that their state reaches the look they report.
 */
#include "Pelloran/kit/ButtonLook.h"
#include "Pelloran/kit/Palette.h"
#include "Pelloran/kit/StyledButton.h"

#include <gtest/gtest.h>

using namespace Pelloran;

// Only primary and secondary react to the large flag. Ghost keeps its small sizes either way, and
// brand has the large ones even when the flag is false.
TEST(ButtonLook, SizesByStyle)
{
    struct Case {
        ButtonStyle style;
        bool large;
        double font, inset, height, radius;
    };
    const Case cases[] = {
        {ButtonStyle::primary, false, 12, 10, 26, 8},   {ButtonStyle::primary, true, 13, 14, 32, 10},
        {ButtonStyle::secondary, false, 12, 10, 26, 8}, {ButtonStyle::secondary, true, 13, 14, 32, 10},
        {ButtonStyle::ghost, false, 12, 8, 26, 8},      {ButtonStyle::ghost, true, 12, 8, 26, 8},
        {ButtonStyle::brand, false, 13, 14, 32, 10},    {ButtonStyle::brand, true, 13, 14, 32, 10},
    };
    for (const Case& item : cases) {
        const ButtonLook look = buttonLook(item.style, item.large, ColorScheme::light, true, 0, 0);
        // A failure prints the style's number times ten plus the size flag, so 21 is style 2 in
        // its large form.
        SCOPED_TRACE(static_cast<int>(item.style) * 10 + item.large);
        EXPECT_EQ(look.fontPoints, item.font);
        EXPECT_EQ(look.horizontalInset, item.inset);
        EXPECT_EQ(look.height, item.height);
        EXPECT_EQ(look.cornerRadius, item.radius);
        EXPECT_EQ(look.scale, 1);
    }
}

TEST(ButtonLook, PrimaryHoverPressAndDisabled)
{
    for (ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        const Palette palette(scheme);
        const ButtonLook rest = buttonLook(ButtonStyle::primary, true, scheme, true, 0, 0);
        // The fill takes the text colour and the text takes the window colour, so the button
        // stands out inverted in both schemes.
        EXPECT_EQ(rest.fillColor, palette.ink);
        EXPECT_EQ(rest.text, palette.window);
        EXPECT_EQ(rest.brightness, 0);
        EXPECT_EQ(rest.opacity, 1);

        const ButtonLook hovered = buttonLook(ButtonStyle::primary, true, scheme, true, 1, 0);
        // The light scheme gets twice the lift of the dark one.
        EXPECT_DOUBLE_EQ(hovered.brightness, scheme == ColorScheme::dark ? 0.06 : 0.12);

        const ButtonLook pressed = buttonLook(ButtonStyle::primary, true, scheme, true, 1, 1);
        // Pressing fades and shrinks the button.
        EXPECT_DOUBLE_EQ(pressed.opacity, 0.85);
        EXPECT_DOUBLE_EQ(pressed.scale, 0.98);

        // Disabled: no hover effect, 0.4 opacity (times the pressed 0.85).
        const ButtonLook disabled = buttonLook(ButtonStyle::primary, true, scheme, false, 1, 0);
        EXPECT_EQ(disabled.brightness, 0);
        EXPECT_DOUBLE_EQ(disabled.opacity, 0.4);
        // The press factor still applies while disabled, and the two multiply: 0.85 * 0.4 = 0.34.
        EXPECT_DOUBLE_EQ(buttonLook(ButtonStyle::primary, true, scheme, false, 0, 1).opacity, 0.85 * 0.4);

        // Half way through the hover animation, half the effect.
        EXPECT_DOUBLE_EQ(buttonLook(ButtonStyle::primary, true, scheme, true, 0.5, 0).brightness,
                         hovered.brightness / 2);
    }
}

// This style shows hover and press as translucent layers with the panel colour as its fill, where
// primary changes brightness and opacity.
TEST(ButtonLook, SecondaryStacksItsTintsBehindThePanel)
{
    for (ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        const Palette palette(scheme);
        // Written out by hand so that hoverTint is itself checked before the later lines compare
        // against it.
        const QColor tint = scheme == ColorScheme::dark ? srgb(255, 255, 255, 0.07) : srgb(18, 15, 28, 0.06);
        EXPECT_EQ(hoverTint(scheme), tint);
        const ButtonLook rest = buttonLook(ButtonStyle::secondary, false, scheme, true, 0, 0);
        EXPECT_EQ(rest.fillColor, palette.panel2);
        // Only alpha is compared, as the colour of a fully transparent tint makes no visible
        // difference.
        EXPECT_EQ(rest.hoverTint.alpha(), 0);
        EXPECT_EQ(rest.pressTint.alpha(), 0);
        EXPECT_EQ(rest.border, ButtonLook::Border::edgeGradient);
        EXPECT_EQ(rest.edgeTop, palette.edgeHi);
        EXPECT_EQ(rest.edgeBottom, palette.edgeLo);
        EXPECT_EQ(rest.borderWidth, 1);

        const ButtonLook both = buttonLook(ButtonStyle::secondary, false, scheme, true, 1, 1);
        // Hover and press each bring the same tint. Painted one over the other, two layers of 0.07
        // cover 1 - 0.93 * 0.93, about 0.135, so a pressed button looks stronger than a hovered
        // one.
        EXPECT_EQ(both.hoverTint, tint);
        EXPECT_EQ(both.pressTint, tint);
        EXPECT_EQ(both.opacity, 1); // pressing a secondary button does not fade it

        const ButtonLook disabled = buttonLook(ButtonStyle::secondary, false, scheme, false, 1, 0);
        // Disabling drops the hover tint although the hover amount is still 1.
        EXPECT_EQ(disabled.hoverTint.alpha(), 0);
        EXPECT_DOUBLE_EQ(disabled.opacity, 0.4);
    }
}

TEST(ButtonLook, GhostTurnsItsTextUpOnHover)
{
    const Palette palette(ColorScheme::dark);
    // Hover changes two things together: the text goes from ink2 to ink, and the fill from fully
    // transparent to the hover tint.
    EXPECT_EQ(buttonLook(ButtonStyle::ghost, false, ColorScheme::dark, true, 0, 0).text, palette.ink2);
    EXPECT_EQ(buttonLook(ButtonStyle::ghost, false, ColorScheme::dark, true, 1, 0).text, palette.ink);
    EXPECT_EQ(buttonLook(ButtonStyle::ghost, false, ColorScheme::dark, true, 1, 0).fillColor, hoverTint(ColorScheme::dark));
    EXPECT_EQ(buttonLook(ButtonStyle::ghost, false, ColorScheme::dark, true, 0, 0).fillColor.alpha(), 0);
    // While disabled, hovering leaves the text at its resting colour.
    EXPECT_EQ(buttonLook(ButtonStyle::ghost, false, ColorScheme::dark, false, 1, 0).text, palette.ink2);
}

TEST(ButtonLook, BrandIsTheSameInBothSchemes)
{
    // The expected colours are literals and no Palette is used, so a scheme-dependent value would
    // fail in one of the two passes.
    for (ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        const ButtonLook rest = buttonLook(ButtonStyle::brand, false, scheme, true, 0, 0);
        EXPECT_EQ(rest.text, srgb(11, 8, 18));
        EXPECT_EQ(rest.fill, ButtonLook::Fill::brandGradient);
        EXPECT_EQ(rest.border, ButtonLook::Border::brandOverlay);
        EXPECT_EQ(rest.borderWidth, 0.5);
        EXPECT_EQ(rest.edgeBottom, srgb(255, 255, 255, 0.35));
        EXPECT_DOUBLE_EQ(rest.shadowOpacity, 0.28);
        EXPECT_EQ(rest.shadowRadius, 14);
        EXPECT_EQ(rest.shadowOffsetY, 8);
        // Hover strengthens the glow by 0.1 as well as lifting the brightness.
        EXPECT_DOUBLE_EQ(buttonLook(ButtonStyle::brand, false, scheme, true, 1, 0).shadowOpacity, 0.38);
        EXPECT_DOUBLE_EQ(buttonLook(ButtonStyle::brand, false, scheme, true, 1, 0).brightness, 0.06);
        // Pressed wins over hovered.
        EXPECT_DOUBLE_EQ(buttonLook(ButtonStyle::brand, false, scheme, true, 1, 1).brightness, -0.05);
        // Disabled it only loses its hover effects, not its opacity.
        const ButtonLook disabled = buttonLook(ButtonStyle::brand, false, scheme, false, 1, 0);
        // Unlike primary and secondary, which drop to 0.4.
        EXPECT_EQ(disabled.opacity, 1);
        EXPECT_EQ(disabled.brightness, 0);
        EXPECT_DOUBLE_EQ(disabled.shadowOpacity, 0.28);
    }
}

TEST(ButtonLook, BrightnessAndMixing)
{
    // The amount is added to each channel, not multiplied, so a red of 0 still rises to 0.1. Blue
    // would reach 250 / 255 + 0.1, about 1.08, and stops at 255; with -0.1 a channel of 10 stops
    // at 0. Alpha is left alone. The tolerances absorb rounding in the stored channels.
    EXPECT_NEAR(brightened(srgb(0, 128, 250), 0.1).redF(), 0.1, 0.001);
    EXPECT_EQ(brightened(srgb(0, 128, 250), 0.1).blue(), 255); // clamped
    EXPECT_EQ(brightened(srgb(10, 10, 10), -0.1).green(), 0);
    EXPECT_NEAR(brightened(srgb(10, 10, 10, 0.3), 0.1).alphaF(), 0.3, 0.002);
    // Alpha is mixed like the other channels and doesn't weight them: red goes halfway from 0 to
    // 200 and gives 100, even though the first colour is fully transparent.
    const QColor middle = mixed(srgb(0, 0, 0, 0), srgb(200, 100, 50), 0.5);
    EXPECT_NEAR(middle.red(), 100, 1);
    EXPECT_NEAR(middle.green(), 50, 1);
    EXPECT_NEAR(middle.blue(), 25, 1);
    EXPECT_NEAR(middle.alphaF(), 0.5, 0.002);
}

TEST(StyledButton, ShowsItsStateInItsLook)
{
    // Qt needs a QApplication to exist before any widget is built.
    StyledButton button(QStringLiteral("Check now"), ButtonStyle::primary, true, ColorScheme::light);
    EXPECT_EQ(button.sizeHint().height(), 32);
    EXPECT_EQ(button.accessibleName(), QStringLiteral("Check now"));
    button.showPressed(true);
    EXPECT_DOUBLE_EQ(button.currentLook().scale, 0.98);
    // The press is released before the button is disabled, as it would otherwise multiply into the
    // opacity and give 0.34 instead of 0.4.
    button.showPressed(false);
    button.showHovered(true);
    button.setEnabled(false);
    // The button is still marked hovered here, so the zero comes from its being disabled.
    EXPECT_EQ(button.currentLook().brightness, 0);
    EXPECT_DOUBLE_EQ(button.currentLook().opacity, 0.4);

    // A brand button keeps room for its glow; the button itself stays 32 pt high.
    StyledButton brand(QStringLiteral("Start scan"), ButtonStyle::brand, false, ColorScheme::dark);
    // The extra room is checked only as more than 32, which leaves its exact size free to change.
    EXPECT_GT(brand.sizeHint().height(), 32);
}
