#pragma once

#include "Pelloran/views/kit/AnimatedValue.h"
#include "Pelloran/views/kit/ButtonLook.h"

#include <QtWidgets/QAbstractButton>

class QPainter;

namespace Pelloran {

class Hovering;
class Overhang;

// The button's own rectangle inside the space it is given: its full width,
// its style's height, centred vertically.
QRectF buttonRect(const QRectF& space, const ButtonLook& look);

// Paints a button of the given look into its rectangle, content centred: the
// brand style's glow around and below it, then the button itself. Render runs
// call this; the widget paints the glow outside its own rectangle instead.
void paintButton(QPainter& painter, const QRectF& rect, const ButtonLook& look, const ButtonContent& content);
// The parts of a button: the glow (brand only) and the rest.
void paintButtonGlow(QPainter& painter, const QRectF& rect, const ButtonLook& look);
void paintButtonBody(QPainter& painter, const QRectF& rect, const ButtonLook& look, const ButtonContent& content);
// The keyboard focus ring around a button of the look (it shrinks with a pressed button).
void paintButtonFocusRing(QPainter& painter, const QRectF& rect, const ButtonLook& look, ColorScheme scheme);

// A push button drawn in one of the four shared styles, with a title, a
// symbol, or both. It reacts to hover only while enabled, shrinks to 0.98
// while pressed and fades to 0.4 when disabled (the brand style excepted),
// easing with the quick spring. Layouts give it exactly the button's size:
// the brand glow and the focus ring are painted around it without taking room.
// Like the system's buttons it takes focus from the keyboard, not from clicks,
// and shows the shared focus ring while it has it; Space presses it.
class StyledButton : public QAbstractButton {
public:
    StyledButton(const ButtonContent& content, ButtonStyle style, bool large, ColorScheme scheme,
                 QWidget* parent = nullptr);

    ButtonStyle buttonStyle() const { return style_; }
    bool isLarge() const { return large_; }
    const ButtonContent& content() const { return content_; }
    // New content (a title that changes with what the button starts); the button takes its new size.
    void setContent(const ButtonContent& content);
    ColorScheme colorScheme() const { return scheme_; }
    void setColorScheme(ColorScheme scheme);
    // The look as drawn at this moment.
    ButtonLook currentLook() const;
    // Whether the focus ring is drawn now.
    bool showsFocusRing() const;
    // How far the painting reaches past the widget's rectangle.
    QMarginsF overhang() const;

    // For render runs and tests: show the hovered, pressed or focused state without a pointer or keyboard
    // (a picture's focus ring is the one the keyboard's focus shows, drawn with the button).
    void showHovered(bool hovered);
    void showPressed(bool pressed);
    void showFocused(bool focused);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // The ring as the keyboard's focus shows it, in the button's coordinates.
    FocusRing ring() const;

    ButtonContent content_;
    ButtonStyle style_;
    bool large_;
    ColorScheme scheme_;
    bool pictureFocus_ = false;
    Hovering* hovering_;
    AnimatedValue press_;
    Overhang* overhang_;
};

} // namespace Pelloran
