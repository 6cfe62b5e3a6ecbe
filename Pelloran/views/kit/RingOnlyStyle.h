#pragma once

#include "Pelloran/views/kit/FocusRings.h"

#include <QtWidgets/QProxyStyle>

namespace Pelloran {

// The platform's style for one of Qt's own controls (a checkbox) whose
// keyboard focus the shared ring shows: the style's own marks of the focus
// (a frame around the label, a highlighted box) are left out, so the focus
// is shown one way only.
class RingOnlyStyle : public QProxyStyle {
public:
    // Draws the control in this style (the control owns it) and gives it the shared ring.
    static void apply(QWidget& control, FocusRings::Place place);

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;

private:
    RingOnlyStyle() = default;
};

} // namespace Pelloran
