/*
 * Checks how buttons look on two levels: the functions that work out a look from plain numbers,
 * and the widgets that take their size and paint from it. A style, a size flag, a scheme, an
 * enabled flag and hover and press amounts from 0 to 1 go into buttonLook, whose result then feeds
 * the checks of content layout, overhang and focus ring. The widget tests set a state or press
 * Tab, then read back the look, the geometry or the pixels. For pixels, a parent is drawn into an
 * image at double density and sampled at chosen points.
 */
#include "Pelloran/views/kit/ButtonLook.h"
#include "Pelloran/views/kit/Palette.h"
#include "Pelloran/views/kit/StyledButton.h"

#include "Pelloran/KeyboardChecks.h"
#include "Pelloran/RenderChecks.h"

#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtGui/QImage>
#include <QtWidgets/QBoxLayout>

#include <cmath>
#include <optional>

using namespace Pelloran;

TEST(ButtonLook, SizesByStyle)
{
    // One row of the table. Scale has no column because it is expected to be 1 in each row at
    // rest.
    struct Case {
        ButtonStyle style;
        bool large;
        double font, inset, height, radius;
    };
    // The large flag changes the primary, secondary and attention styles from 12 pt text in a 26
    // pt height to 13 pt in 32. Ghost keeps the small measures and brand the large ones whichever
    // way the flag is set, so their two rows are equal.
    const Case cases[] = {
        {ButtonStyle::primary, false, 12, 10, 26, 8},   {ButtonStyle::primary, true, 13, 14, 32, 10},
        {ButtonStyle::secondary, false, 12, 10, 26, 8}, {ButtonStyle::secondary, true, 13, 14, 32, 10},
        {ButtonStyle::ghost, false, 12, 8, 26, 8},      {ButtonStyle::ghost, true, 12, 8, 26, 8},
        {ButtonStyle::brand, false, 13, 14, 32, 10},    {ButtonStyle::brand, true, 13, 14, 32, 10},
        {ButtonStyle::attention, false, 12, 10, 26, 8}, {ButtonStyle::attention, true, 13, 14, 32, 10},
    };
    for (const Case& item : cases) {
        const ButtonLook look = buttonLook(item.style, item.large, ColorScheme::light, true, 0, 0);
        // The flag adds 0 or 1, so the trace reads as style, then size: an enumerator of value 2
        // with large set shows 21.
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
        // The last two arguments are the hover and press amounts. Both 0 is the resting look, the
        // base for the comparisons below.
        const ButtonLook rest = buttonLook(ButtonStyle::primary, true, scheme, true, 0, 0);
        EXPECT_EQ(rest.fillColor, palette.ink);
        EXPECT_EQ(rest.text, palette.window);
        EXPECT_EQ(rest.brightness, 0);
        EXPECT_EQ(rest.opacity, 1);

        const ButtonLook hovered = buttonLook(ButtonStyle::primary, true, scheme, true, 1, 0);
        // The lift depends on the scheme: a dark scheme expects half the brightness change of a
        // light one.
        EXPECT_DOUBLE_EQ(hovered.brightness, scheme == ColorScheme::dark ? 0.06 : 0.12);

        const ButtonLook pressed = buttonLook(ButtonStyle::primary, true, scheme, true, 1, 1);
        // Press is passed together with full hover here, as when the pointer holds the button
        // down, and it both fades and shrinks the button.
        EXPECT_DOUBLE_EQ(pressed.opacity, 0.85);
        EXPECT_DOUBLE_EQ(pressed.scale, 0.98);

        // Disabled: no hover effect, 0.4 opacity (times the pressed 0.85).
        const ButtonLook disabled = buttonLook(ButtonStyle::primary, true, scheme, false, 1, 0);
        // Hover is passed as 1 although the button is disabled, so buttonLook itself must drop it;
        // a caller need not reset its hover amount when it disables a button.
        EXPECT_EQ(disabled.brightness, 0);
        EXPECT_DOUBLE_EQ(disabled.opacity, 0.4);
        // The two fades multiply: 0.85 * 0.4 = 0.34. Disabling takes away the hover effect but not
        // the press effect.
        EXPECT_DOUBLE_EQ(buttonLook(ButtonStyle::primary, true, scheme, false, 0, 1).opacity, 0.85 * 0.4);

        // Half way through the hover animation, half the effect.
        EXPECT_DOUBLE_EQ(buttonLook(ButtonStyle::primary, true, scheme, true, 0.5, 0).brightness,
                         hovered.brightness / 2);
    }
}

// This style keeps its fill colour apart from its hover and press tints, so the three can be
// checked, and changed, independently.
TEST(ButtonLook, SecondaryStacksItsTintsBehindThePanel)
{
    for (ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        const Palette palette(scheme);
        // A dark scheme is tinted with white and a light one with a near-black, so that the tint
        // stands out from the panel in both.
        const QColor tint = scheme == ColorScheme::dark ? srgb(255, 255, 255, 0.07) : srgb(18, 15, 28, 0.06);
        EXPECT_EQ(hoverTint(scheme), tint);
        const ButtonLook rest = buttonLook(ButtonStyle::secondary, false, scheme, true, 0, 0);
        EXPECT_EQ(rest.fillColor, palette.panel2);
        // Comparing the alpha is enough for a tint that must not show: its red, green and blue
        // don't matter at alpha 0.
        EXPECT_EQ(rest.hoverTint.alpha(), 0);
        EXPECT_EQ(rest.pressTint.alpha(), 0);
        EXPECT_EQ(rest.border, ButtonLook::Border::edgeGradient);
        EXPECT_EQ(rest.edgeTop, palette.edgeHi);
        EXPECT_EQ(rest.edgeBottom, palette.edgeLo);
        EXPECT_EQ(rest.borderWidth, 1);

        const ButtonLook both = buttonLook(ButtonStyle::secondary, false, scheme, true, 1, 1);
        // Hover and press each carry the full tint instead of sharing one. Two layers of 0.07 laid
        // over each other cover 1 - 0.93 * 0.93 = 0.1351, so a pressed button stands out from a
        // merely hovered one.
        EXPECT_EQ(both.hoverTint, tint);
        EXPECT_EQ(both.pressTint, tint);
        EXPECT_EQ(both.opacity, 1); // pressing a secondary button does not fade it

        const ButtonLook disabled = buttonLook(ButtonStyle::secondary, false, scheme, false, 1, 0);
        // As with the primary style, a hover amount of 1 must have no effect once the button is
        // disabled.
        EXPECT_EQ(disabled.hoverTint.alpha(), 0);
        EXPECT_DOUBLE_EQ(disabled.opacity, 0.4);
    }
}

// A ghost button has no visible fill at rest. Hovering brings in the shared hover tint as its fill
// and moves the text from ink2 to ink; when it is disabled, the text stays at ink2 even with hover
// at 1.
TEST(ButtonLook, GhostTurnsItsTextUpOnHover)
{
    const Palette palette(ColorScheme::dark);
    EXPECT_EQ(buttonLook(ButtonStyle::ghost, false, ColorScheme::dark, true, 0, 0).text, palette.ink2);
    EXPECT_EQ(buttonLook(ButtonStyle::ghost, false, ColorScheme::dark, true, 1, 0).text, palette.ink);
    EXPECT_EQ(buttonLook(ButtonStyle::ghost, false, ColorScheme::dark, true, 1, 0).fillColor, hoverTint(ColorScheme::dark));
    EXPECT_EQ(buttonLook(ButtonStyle::ghost, false, ColorScheme::dark, true, 0, 0).fillColor.alpha(), 0);
    EXPECT_EQ(buttonLook(ButtonStyle::ghost, false, ColorScheme::dark, false, 1, 0).text, palette.ink2);
}

TEST(ButtonLook, BrandIsTheSameInBothSchemes)
{
    // The expected values below are fixed numbers and not palette entries, so running them for
    // both schemes is what shows that the scheme has no influence.
    for (ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        const ButtonLook rest = buttonLook(ButtonStyle::brand, false, scheme, true, 0, 0);
        EXPECT_EQ(rest.text, srgb(11, 8, 18));
        EXPECT_EQ(rest.fill, ButtonLook::Fill::brandGradient);
        EXPECT_EQ(rest.border, ButtonLook::Border::brandOverlay);
        EXPECT_EQ(rest.borderWidth, 0.5);
        EXPECT_EQ(rest.edgeBottom, srgb(255, 255, 255, 0.35));
        // The glow's resting values. Hover raises its opacity by 0.1, to 0.38, and the radius of
        // 14 and offset of 8 account for the uneven overhang checked further down.
        EXPECT_DOUBLE_EQ(rest.shadowOpacity, 0.28);
        EXPECT_EQ(rest.shadowRadius, 14);
        EXPECT_EQ(rest.shadowOffsetY, 8);
        EXPECT_DOUBLE_EQ(buttonLook(ButtonStyle::brand, false, scheme, true, 1, 0).shadowOpacity, 0.38);
        EXPECT_DOUBLE_EQ(buttonLook(ButtonStyle::brand, false, scheme, true, 1, 0).brightness, 0.06);
        // Pressed wins over hovered.
        EXPECT_DOUBLE_EQ(buttonLook(ButtonStyle::brand, false, scheme, true, 1, 1).brightness, -0.05);
        // Disabled it only loses its hover effects, not its opacity.
        const ButtonLook disabled = buttonLook(ButtonStyle::brand, false, scheme, false, 1, 0);
        // Unlike the primary and secondary styles, which drop to 0.4 when disabled, a disabled
        // brand button stays opaque and keeps its resting glow.
        EXPECT_EQ(disabled.opacity, 1);
        EXPECT_EQ(disabled.brightness, 0);
        EXPECT_DOUBLE_EQ(disabled.shadowOpacity, 0.28);
    }
}

TEST(ButtonLook, BrightnessAndMixing)
{
    // The amount is added to each channel on a scale of 0 to 1: 0 + 0.1 = 0.1. The tolerance is
    // tighter than 8-bit channels allow, since 25 or 26 of 255 would each miss 0.1 by about 0.002.
    EXPECT_NEAR(brightened(srgb(0, 128, 250), 0.1).redF(), 0.1, 0.001);
    // 250 / 255 is about 0.98, and adding 0.1 would pass 1, so the channel stops at 255.
    EXPECT_EQ(brightened(srgb(0, 128, 250), 0.1).blue(), 255); // clamped
    // The lower end holds too: 10 / 255 is about 0.04, and taking 0.1 away stops at 0.
    EXPECT_EQ(brightened(srgb(10, 10, 10), -0.1).green(), 0);
    // Only the colour channels move; the alpha must come through as it was. 0.002 leaves room for
    // rounding 0.3 to an 8-bit step.
    EXPECT_NEAR(brightened(srgb(10, 10, 10, 0.3), 0.1).alphaF(), 0.3, 0.002);
    // Channels and alpha are mixed separately, without weighting colour by alpha. Half way from
    // transparent black to (200, 100, 50) is therefore (100, 50, 25) at alpha 0.5; a premultiplied
    // mix would have kept (200, 100, 50).
    const QColor middle = mixed(srgb(0, 0, 0, 0), srgb(200, 100, 50), 0.5);
    EXPECT_NEAR(middle.red(), 100, 1);
    EXPECT_NEAR(middle.green(), 50, 1);
    EXPECT_NEAR(middle.blue(), 25, 1);
    EXPECT_NEAR(middle.alphaF(), 0.5, 0.002);
}

TEST(StyledButton, ShowsItsStateInItsLook)
{
    StyledButton button(QStringLiteral("Check now"), ButtonStyle::primary, true, ColorScheme::light);
    EXPECT_EQ(button.sizeHint().height(), 32);
    EXPECT_EQ(button.accessibleName(), QStringLiteral("Check now"));
    button.showPressed(true);
    // No event loop runs between the call and this check, so showPressed must take full effect at
    // once and not through a running animation.
    EXPECT_DOUBLE_EQ(button.currentLook().scale, 0.98);
    button.showPressed(false);
    button.showHovered(true);
    // The button is disabled while it still shows as hovered, the case where a leftover brightness
    // would be seen.
    button.setEnabled(false);
    EXPECT_EQ(button.currentLook().brightness, 0);
    EXPECT_DOUBLE_EQ(button.currentLook().opacity, 0.4);

    // A brand button asks a layout for the button alone: its glow takes no room.
    StyledButton brand(QStringLiteral("Start scan"), ButtonStyle::brand, false, ColorScheme::dark);
    // The height is the look's 32 alone. Adding the overhang above and below would have made it 32
    // + 4 + 15 = 51 and pushed neighbours away.
    EXPECT_EQ(brand.sizeHint().height(), 32);
    EXPECT_EQ(brand.overhang(), QMarginsF(7, 4, 7, 15));
}

TEST(ButtonLook, ContentKeepsItsPartsInEveryStyle)
{
    // The title is given as a width already measured, or nothing for a symbol alone, so no font
    // has a part in these numbers.
    struct Case {
        ButtonStyle style;
        bool large;
        std::optional<double> title;
        bool symbol;
        double width, titleOffset;
    };
    // Symbols take the square that sits beside text of the style's size: 12 pt × 1.15, 13 pt × 1.15.
    const double small = 12 * 1.15, large = 13 * 1.15;
    // The width is symbol, gap of 6, title and the inset twice. Large primary with both parts:
    // 14.95 + 6 + 50 + 28 = 98.95, the title starting at 14.95 + 6 = 20.95. With one part there is
    // no gap, and the title offset is 0.
    const Case cases[] = {
        {ButtonStyle::primary, false, 50, false, 50 + 20, 0},
        {ButtonStyle::primary, true, 50, true, large + 6 + 50 + 28, large + 6},
        {ButtonStyle::secondary, false, std::nullopt, true, small + 20, 0},
        {ButtonStyle::secondary, true, 40, true, large + 6 + 40 + 28, large + 6},
        {ButtonStyle::ghost, false, 30, true, small + 6 + 30 + 16, small + 6},
        {ButtonStyle::ghost, false, std::nullopt, true, small + 16, 0},
        {ButtonStyle::brand, false, std::nullopt, true, large + 28, 0},
        {ButtonStyle::brand, false, 70, false, 70 + 28, 0},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(static_cast<int>(item.style) * 100 + item.large * 10 + item.symbol);
        const ButtonLook look = buttonLook(item.style, item.large, ColorScheme::light, true, 0, 0);
        const ButtonContentLayout layout = buttonContentLayout(look, item.title, item.symbol);
        EXPECT_DOUBLE_EQ(layout.width, item.width);
        // The content width leaves out both insets, so for the 98.95 pt row it is 70.95.
        EXPECT_DOUBLE_EQ(layout.contentWidth, item.width - 2 * look.horizontalInset);
        EXPECT_DOUBLE_EQ(layout.titleOffset, item.titleOffset);
        // The side is chosen by the look's font size and not by the large flag, because a brand
        // button uses 13 pt text without the flag.
        EXPECT_DOUBLE_EQ(layout.symbolSide, item.symbol ? (look.fontPoints == 13 ? large : small) : 0);
    }
}

TEST(ButtonLook, FocusRingStandsClearOfTheShapeAndInsideTheOverhang)
{
    for (ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        const QRectF shape(10, 20, 100, 26);
        // The ring's rectangle is the middle of its line, so half the line width lies on each
        // side. For this shape, 3 pt out and 2 pt wide, the left is at 10 - 3 = 7 and the inner
        // edge at 7 + 1 = 8.
        const FocusRing ring = focusRing(shape, 8, scheme);
        // The line's inner edge is 2 pt out from the shape, its outer edge 4 pt.
        EXPECT_DOUBLE_EQ(ring.rect.left() + ring.width / 2, shape.left() - 2);
        EXPECT_DOUBLE_EQ(ring.rect.top() - ring.width / 2, shape.top() - 4);
        EXPECT_DOUBLE_EQ(ring.rect.right() + ring.width / 2, shape.right() + 4);
        // The corner radius grows by the same 3 pt as the rectangle, which keeps the ring's
        // corners concentric with the shape's.
        EXPECT_DOUBLE_EQ(ring.radius, 8 + 3);
        // rgb() leaves the alpha out, so the hue is compared here and the ring's opacity on the
        // next line.
        EXPECT_EQ(ring.color.rgb(), Palette(scheme).violet.rgb());
        EXPECT_GT(ring.color.alphaF(), 0.5);
        for (ButtonStyle style : {ButtonStyle::primary, ButtonStyle::secondary, ButtonStyle::ghost, ButtonStyle::brand}) {
            const QMarginsF reach = buttonOverhang(buttonLook(style, true, scheme, true, 0, 0));
            // 4 pt is where the ring's outer edge lies. A smaller margin on one side would leave
            // part of the ring beyond the overhang.
            for (double margin : {reach.left(), reach.top(), reach.right(), reach.bottom()}) EXPECT_GE(margin, 4);
        }
    }
    // The brand glow reaches furthest below, where it is moved down by 8 pt.
    const QMarginsF brand = buttonOverhang(buttonLook(ButtonStyle::brand, false, ColorScheme::dark, true, 0, 0));
    // The sides reach 7, and moving the glow down by 8 makes the bottom 7 + 8 = 15. At the top 7 -
    // 8 leaves nothing, so the ring's 4 pt decide.
    EXPECT_EQ(brand, QMarginsF(7, 4, 7, 15));
    EXPECT_EQ(buttonOverhang(buttonLook(ButtonStyle::secondary, false, ColorScheme::dark, true, 0, 0)), QMarginsF(4, 4, 4, 4));
}

namespace {

// Renders a parent widget as a render run would, at device pixel ratio 2.
QImage rendered(QWidget& widget, const QColor& background)
{
    widget.ensurePolished();
    // The widget is never shown, so its layout has to be run by hand; otherwise the children would
    // be drawn before being placed. A parent without a layout keeps the geometry set by the test.
    if (widget.layout()) widget.layout()->activate();
    // Twice the pixels with a device pixel ratio of 2 lets painting go on in points: 300 by 100
    // points become 600 by 200 pixels.
    QImage image(widget.size() * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    image.fill(background);
    // The children alone, over the background given (not the style's window colour).
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// The colour at a point in points.
QColor at(const QImage& image, double x, double y)
{
    // pixelColor counts device pixels and knows nothing of the ratio, hence the factor of 2. The
    // point (30, 20.5) reads pixel (60, 41).
    return image.pixelColor(static_cast<int>(x * 2), static_cast<int>(y * 2));
}

// Compares channel by channel and ignores alpha. With the default tolerance 250 matches 244 but
// not 243.
bool near(const QColor& a, const QColor& b, int tolerance = 6)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

} // namespace

TEST(StyledButton, BrandGlowIsPaintedAroundTheButtonWithoutTakingRoom)
{
    const Palette palette(ColorScheme::dark);
    QWidget parent;
    parent.resize(300, 100);
    auto* row = new QHBoxLayout(&parent);
    // The 40 pt below leave room inside the parent for the glow and for a sample past its end.
    row->setContentsMargins(20, 20, 20, 40);
    row->setSpacing(8);
    auto* brand = new StyledButton(QStringLiteral("Start scan"), ButtonStyle::brand, false, ColorScheme::dark);
    auto* other = new StyledButton(QStringLiteral("Not now"), ButtonStyle::secondary, false, ColorScheme::dark);
    // The alignment keeps each button at its hinted size; without it the layout could stretch the
    // button, and the checks of its height would say nothing.
    row->addWidget(brand, 0, Qt::AlignLeft | Qt::AlignTop);
    row->addWidget(other, 0, Qt::AlignLeft | Qt::AlignTop);
    row->addStretch(1);
    // Must come before the geometry is read, because rendered() is what runs the layout.
    const QImage image = rendered(parent, palette.window);

    // Laid out flush with the margin and 8 pt from its neighbour, 32 pt high.
    EXPECT_EQ(brand->geometry().topLeft(), QPoint(20, 20));
    EXPECT_EQ(brand->height(), 32);
    // QRect::right() is the last column inside the rectangle, so 1 is added to reach the edge
    // before the spacing of 8.
    EXPECT_EQ(other->x(), brand->geometry().right() + 1 + 8);
    // The glow shows outside the button's own rectangle: below it most, to its left too.
    const QRect box = brand->geometry();
    // The lower edge is at 20 + 32 = 52. The sample 6 pt below it falls within the glow's reach of
    // 15, while the one at 17 falls past it and must match the background within 1.
    EXPECT_FALSE(near(at(image, box.center().x(), box.bottom() + 1 + 6), palette.window));
    EXPECT_FALSE(near(at(image, box.left() - 2, box.center().y() + 6), palette.window));
    // and not beyond its reach.
    EXPECT_TRUE(near(at(image, box.center().x(), box.bottom() + 1 + 17), palette.window, 1));
    // A secondary button casts nothing.
    EXPECT_TRUE(near(at(image, other->geometry().center().x(), other->geometry().bottom() + 1 + 6), palette.window, 1));
}

// A button reached with Tab shows its ring whole, even where its parent fits
// it closely (a row of buttons with no room around them, as the self-test and
// scan cards hold): the ring is not cut by the parent. The same in a
// right-to-left layout. Leaving it with Tab takes the ring away.
TEST(StyledButton, ShowsAWholeFocusRingFromTheKeyboardInAParentThatFitsItClosely)
{
    for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        SCOPED_TRACE(direction == Qt::LeftToRight ? "left to right" : "right to left");
        // Declared before the window, so it is destroyed after it: the widgets live wholly within
        // the chosen direction.
        const RenderChecks::ScopedLayoutDirection layout(direction);
        QWidget window;
        window.resize(420, 120);
        auto* row = new QWidget(&window);
        auto* buttons = new QHBoxLayout(row);
        // With no margins the row ends exactly at its buttons, so the ring has to show outside the
        // row's rectangle.
        buttons->setContentsMargins(0, 0, 0, 0);
        buttons->setSpacing(8);
        auto* first = new StyledButton(QStringLiteral("Quick scan"), ButtonStyle::secondary, true, ColorScheme::light, row);
        auto* second = new StyledButton(QStringLiteral("Full scan"), ButtonStyle::secondary, true, ColorScheme::light, row);
        buttons->addWidget(first);
        buttons->addWidget(second);
        // The row stands 40 pt inside the window, which gives the ring room there though the row
        // itself has none.
        row->move(40, 40);
        row->resize(row->sizeHint());
        // Reached from the keyboard only: a click does not take the focus.
        EXPECT_EQ(first->focusPolicy(), Qt::TabFocus);
        // Keyboard focus needs an active window, so this comes before the first Tab.
        KeyboardChecks::showActive(window);
        ASSERT_TRUE(KeyboardChecks::tabTo(*first));
        EXPECT_TRUE(first->showsFocusRing());
        const auto ring = KeyboardChecks::ringOfFocused(*first);
        EXPECT_TRUE(ring.whole()) << ring.describe();

        // Taken while the first button still has the focus; the next Tab removes the ring this
        // picture is needed for.
        const QImage shown = KeyboardChecks::around(*first, 8);
        ASSERT_EQ(KeyboardChecks::press(Qt::Key_Tab), second);
        EXPECT_FALSE(first->showsFocusRing());
        // Compares the pictures before and after the focus moved, both with the same 8 pt margin.
        // Finding a whole ring in their difference means that no side of it was left behind.
        EXPECT_TRUE(KeyboardChecks::ringSides(shown, KeyboardChecks::around(*first, 8), 8).whole())
            << "the first button's ring went with the focus";
        const auto next = KeyboardChecks::ringOfFocused(*second);
        EXPECT_TRUE(next.whole()) << next.describe();
    }
}

TEST(StyledButton, CarriesASymbolOrASymbolAndATitle)
{
    const Palette palette(ColorScheme::light);
    QWidget parent;
    parent.resize(200, 60);
    auto* symbol = new StyledButton(ButtonContent::symbolOnly("gearshape", QStringLiteral("Settings")),
                                    ButtonStyle::primary, false, ColorScheme::light, &parent);
    // Screen readers and the tooltip name what the symbol alone shows.
    EXPECT_EQ(symbol->accessibleName(), QStringLiteral("Settings"));
    EXPECT_EQ(symbol->toolTip(), QStringLiteral("Settings"));
    // A symbol-only button keeps its title out of text(), so it lives on just as the name and the
    // tooltip.
    EXPECT_TRUE(symbol->text().isEmpty());
    // 13.8 for the symbol and 20 for the insets make 33.8, rounded up to 34 so that the content
    // isn't cut.
    EXPECT_EQ(symbol->sizeHint(), QSize(static_cast<int>(std::ceil(12 * 1.15 + 20)), 26));
    symbol->setGeometry(QRect(QPoint(10, 10), symbol->sizeHint()));

    auto* both = new StyledButton(ButtonContent::symbolAndTitle("gearshape", QStringLiteral("Settings")),
                                  ButtonStyle::secondary, true, ColorScheme::light);
    StyledButton titleOnly(QStringLiteral("Settings"), ButtonStyle::secondary, true, ColorScheme::light);
    EXPECT_EQ(both->accessibleName(), QStringLiteral("Settings"));
    EXPECT_TRUE(both->toolTip().isEmpty());
    // Both buttons hold the same title, so its font-dependent width cancels out and 14.95 + 6 =
    // 20.95 remains. The tolerance of 1 allows for each hint being a whole number.
    EXPECT_NEAR(both->sizeHint().width(), titleOnly.sizeHint().width() + 13 * 1.15 + 6, 1.0);

    // The symbol is drawn in the style's text colour (the window colour on a primary button) at the centre.
    const QImage image = rendered(parent, palette.window);
    const QRect box = symbol->geometry();
    int window = 0;
    // Steps of 0.5 pt visit each device pixel in a line through the middle. 6 pt either way stays
    // well inside the 34 pt button, so a match can't come from the background around it.
    for (double dx = -6; dx <= 6; dx += 0.5) {
        if (near(at(image, box.center().x() + 0.5 + dx, box.center().y() + 0.5), palette.window, 30)) ++window;
    }
    // One match is enough: the test is about the symbol's colour, not its outline.
    EXPECT_GT(window, 0);
}

TEST(ButtonLook, AttentionGlowsWhenEnabledDarkensWhenPressedAndKeepsItsColours)
{
    struct Case {
        const char* state;
        bool enabled;
        double hover, press;
        double glow, brightness, opacity, scale;
    };
    // Press replaces the hover brightness but leaves the glow at its hovered 0.42. Disabled, the
    // glow goes out altogether, yet a press still darkens and shrinks the button, and the opacity
    // stays 0.4 without the further fade a primary button gets.
    const Case cases[] = {
        {"at rest", true, 0, 0, 0.30, 0, 1, 1},
        {"hovered", true, 1, 0, 0.42, 0.05, 1, 1},
        {"pressed while hovered", true, 1, 1, 0.42, -0.05, 1, 0.98},
        {"disabled and hovered", false, 1, 0, 0, 0, 0.4, 1},
        {"disabled and pressed", false, 0, 1, 0, -0.05, 0.4, 0.98},
    };
    for (const auto& c : cases) {
        // The numbers are checked on the dark look; the light one is there to show that text and
        // glow colours don't follow the scheme.
        const auto dark = buttonLook(ButtonStyle::attention, false, ColorScheme::dark, c.enabled, c.hover, c.press);
        const auto light = buttonLook(ButtonStyle::attention, false, ColorScheme::light, c.enabled, c.hover, c.press);
        EXPECT_NEAR(dark.shadowOpacity, c.glow, 1e-9) << c.state;
        EXPECT_NEAR(dark.brightness, c.brightness, 1e-9) << c.state;
        EXPECT_NEAR(dark.opacity, c.opacity, 1e-9) << c.state;
        EXPECT_NEAR(dark.scale, c.scale, 1e-9) << c.state;
        EXPECT_EQ(dark.text, light.text) << c.state << ": the same in both appearances";
        EXPECT_EQ(dark.glowColor, light.glowColor) << c.state;
        EXPECT_EQ(dark.fill, ButtonLook::Fill::attentionGradient) << c.state;
        EXPECT_TRUE(dark.semibold) << c.state;
    }
    EXPECT_EQ(attentionColors().size(), 3u);
    EXPECT_EQ(attentionColors()[1], srgb(254, 132, 61));
    StyledButton shortLabel(QStringLiteral("Check health"), ButtonStyle::attention, false, ColorScheme::dark);
    StyledButton longLabel(QStringLiteral("Check the health of this drive now"), ButtonStyle::attention, false,
                           ColorScheme::dark);
    // A longer label widens the button and must not wrap, which is why the height is still 26.
    EXPECT_GT(longLabel.sizeHint().width(), shortLabel.sizeHint().width());
    EXPECT_EQ(longLabel.sizeHint().height(), 26);
}
