#pragma once

#include "Pelloran/kit/AnimatedValue.h"
#include "Pelloran/kit/ButtonLook.h"

#include <QtWidgets/QAbstractButton>

#include <optional>
#include <string>

class QPainter;

namespace Pelloran {

class Hovering;

// Paints a button of the given look into its rectangle, label centred; the
// brand style's glow spills below and around the rectangle.
void paintButton(QPainter& painter, const QRectF& rect, const ButtonLook& look, const QString& label);

// How far the brand style's glow reaches past the button: the widget keeps
// this much room around a brand button so the glow is not cut off.
QMarginsF buttonGlowMargins(const ButtonLook& look);

// A push button drawn in one of the four shared styles. It reacts to hover
// only while enabled, shrinks to 0.98 while pressed and fades to 0.4 when
// disabled (the brand style excepted), easing with the quick spring.
class StyledButton : public QAbstractButton {
public:
    StyledButton(const QString& label, ButtonStyle style, bool large, ColorScheme scheme, QWidget* parent = nullptr);

    ButtonStyle buttonStyle() const { return style_; }
    bool isLarge() const { return large_; }
    void setColorScheme(ColorScheme scheme);
    // The look as drawn at this moment.
    ButtonLook currentLook() const;

    // For render runs and tests: show the hovered or pressed state without a pointer.
    void showHovered(bool hovered);
    void showPressed(bool pressed);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    ButtonStyle style_;
    bool large_;
    ColorScheme scheme_;
    Hovering* hovering_;
    AnimatedValue press_;
};

} // namespace Pelloran
