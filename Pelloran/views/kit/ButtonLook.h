#pragma once

#include "Pelloran/views/kit/ColorScheme.h"

#include <QtCore/QMarginsF>
#include <QtCore/QRectF>
#include <QtCore/QString>
#include <QtGui/QColor>

#include <optional>
#include <vector>
#include <string>

namespace Pelloran {

struct Palette;

// The shared button styles, by rank: the one main action (primary), ordinary
// actions (secondary), quiet actions (ghost), the single call to action in
// the brand gradient (brand), and the one action the user should notice on a
// drive whose health the ordinary read does not reach (attention: a warm
// orange pill whose colours are the same in both themes).
enum class ButtonStyle { primary, secondary, ghost, brand, attention };

// Everything a button of one style draws, for its state. `hover` and `press`
// run from 0 to 1 (animated with the quick spring), so in-between values give
// the in-between look; 0 and 1 give exactly the style's two states.
struct ButtonLook {
    enum class Fill { solid, brandGradient, attentionGradient };
    enum class Border { none, edgeGradient, brandOverlay };

    double fontPoints = 12;
    bool semibold = false; // else medium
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

    double shadowOpacity = 0; // brand: its violet glow under the button; attention: its orange one
    QColor glowColor;
    double shadowRadius = 0;
    double shadowOffsetY = 0;

    double brightness = 0; // added to every colour channel of the whole button
    double opacity = 1;
    double scale = 1;
};

// What a button shows, as its caller gave it: a title, a symbol, or a symbol
// before a title. The style sets the font, the colours and the size around it
// and never changes the content. Most buttons have a title alone, so a title
// converts to content.
struct ButtonContent {
    QString title;      // empty: the symbol alone
    std::string symbol; // a Symbols name; empty: the title alone
    QString spokenName; // what screen readers say; the title (and its detail) when empty
    // A word after the title, drawn in the secondary foreground (the label's
    // colour, faded): how long what the button starts takes, say.
    QString detail;

    ButtonContent(const QString& text) : title(text) {}
    static ButtonContent symbolOnly(std::string symbol, const QString& spokenName);
    static ButtonContent symbolAndTitle(std::string symbol, const QString& text);
    static ButtonContent titleAndDetail(const QString& text, const QString& detail);

    QString accessibleName() const
    {
        if (!spokenName.isEmpty()) return spokenName;
        return detail.isEmpty() ? title : title + QStringLiteral(", ") + detail;
    }
    bool hasTitle() const { return !title.isEmpty(); }
    bool hasSymbol() const { return !symbol.empty(); }
};

// The gap between a button's symbol and its title, and between its title and its detail.
inline constexpr double buttonSymbolSpacing = 6;
inline constexpr double buttonDetailSpacing = 6;
// How strongly a button's detail shows, against its title.
inline constexpr double buttonDetailOpacity = 0.55;

// Where a button's content lies along its width. The content is centred; its
// parts are measured from the content's left edge.
struct ButtonContentLayout {
    double width = 0;        // the button: the content plus the style's inset on each side
    double contentWidth = 0; // the symbol, the gap and the title, as present
    double symbolSide = 0;   // the symbol's square, sized to the style's font; 0 without one
    double titleOffset = 0;  // the title's left edge
};

// The layout of content with a title of the given width (none: no title) and
// with or without a symbol, in a style's look.
ButtonContentLayout buttonContentLayout(const ButtonLook& look, std::optional<double> titleWidth, bool hasSymbol);

// The keyboard focus ring: a line in the accent colour that follows the
// button's corners a little outside its shape, clear of the fill.
struct FocusRing {
    QRectF rect;   // the line's centre
    double radius = 0;
    double width = 0;
    QColor color;
};

inline constexpr double focusRingGap = 2;   // clear space between the shape and the line
inline constexpr double focusRingWidth = 2;
inline constexpr double focusRingOpacity = 0.85; // of the violet accent

// The ring around a shape with the given corner radius.
FocusRing focusRing(const QRectF& shape, double cornerRadius, ColorScheme scheme);
FocusRing focusRing(const QRectF& shape, double cornerRadius, const Palette& palette);
// The ring just inside a shape, for a control that fills its place in a
// column or a row (a list's row, a tab, a scrolled page).
FocusRing focusRingInside(const QRectF& shape, double cornerRadius, const Palette& palette);
// A ring whose line's centre runs along `line`, with that corner radius.
FocusRing focusRingAlong(const QRectF& line, double radius, const Palette& palette);

// How far the brand style's glow reaches past the button; none for the others.
QMarginsF buttonGlowMargins(const ButtonLook& look);

// How far a button's painting reaches past its own rectangle: the brand
// glow and the focus ring. Layouts give the button only its own rectangle.
QMarginsF buttonOverhang(const ButtonLook& look);

// The tint under a hovered secondary or ghost button.
QColor hoverTint(ColorScheme scheme);

// The attention style's fill, leading to trailing edge, made once.
const std::vector<QColor>& attentionColors();

// `large` only matters for primary, secondary and attention. A disabled button shows no
// hover effect; the brand style keeps its full opacity when disabled.
ButtonLook buttonLook(ButtonStyle style, bool large, ColorScheme scheme, bool enabled, double hover, double press);

// A colour with `amount` added to each channel, as a brightness adjustment does.
QColor brightened(const QColor& color, double amount);
// The straight mix of two colours, channels and opacity, at t from 0 (a) to 1 (b).
QColor mixed(const QColor& a, const QColor& b, double t);

} // namespace Pelloran
