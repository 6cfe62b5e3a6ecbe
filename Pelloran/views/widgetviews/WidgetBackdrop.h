#pragma once

#include "Pelloran/views/kit/ColorScheme.h"
#include "Pelloran/rules/model/Tier.h"

#include <QtGui/QColor>
#include <QtWidgets/QWidget>

class QPainter;
class QRectF;

namespace Pelloran {

// The background of every widget: the theme's window colour with two soft
// glows, the tier's colour from near the top-leading corner and the theme's
// orange from the bottom-trailing corner. The glows have fixed radii in
// points, so they cover more of a small widget than of a large one.
struct WidgetBackdropLook {
    QColor window;
    QColor tierGlow;   // at the glow's centre; clear at its edge
    QPointF tierCentre; // as a share of the width and height
    double tierRadius = 220;
    QColor orangeGlow;
    QPointF orangeCentre;
    double orangeRadius = 200;
};

WidgetBackdropLook widgetBackdropLook(Tier tier, ColorScheme scheme);

// Fills the rectangle with the backdrop; an empty rectangle draws nothing.
void paintWidgetBackdrop(QPainter& painter, const QRectF& rect, Tier tier, ColorScheme scheme);

class WidgetBackdrop : public QWidget {
public:
    WidgetBackdrop(Tier tier, ColorScheme scheme, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Tier tier_;
    ColorScheme scheme_;
};

} // namespace Pelloran
