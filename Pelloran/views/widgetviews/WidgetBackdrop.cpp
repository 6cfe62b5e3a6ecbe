/*
 * Works out the backdrop's colours from tier and scheme, then paints the window colour with the
 * two glows over it. The painting is a free function, so a caller can draw the backdrop under its
 * own clip as well as through the widget.
 */
#include "Pelloran/views/widgetviews/WidgetBackdrop.h"

#include "Pelloran/views/kit/Palette.h"
#include "Pelloran/views/kit/Tier.h"

#include <QtGui/QPainter>
#include <QtGui/QRadialGradient>

namespace Pelloran {

WidgetBackdropLook widgetBackdropLook(Tier tier, ColorScheme scheme)
{
    const Palette palette(scheme);
    const bool dark = scheme == ColorScheme::dark;
    WidgetBackdropLook look;
    look.window = palette.window;
    look.tierGlow = withOpacity(signal(tier, scheme).color(), dark ? 0.24 : 0.14);
    look.tierCentre = QPointF(0.2, 0.15);
    look.orangeGlow = withOpacity(palette.orange, dark ? 0.10 : 0.07);
    look.orangeCentre = QPointF(1, 1);
    return look;
}

void paintWidgetBackdrop(QPainter& painter, const QRectF& rect, Tier tier, ColorScheme scheme)
{
    if (rect.isEmpty()) return;
    const auto look = widgetBackdropLook(tier, scheme);
    painter.save();
    painter.fillRect(rect, look.window);
    const auto glow = [&](const QColor& color, const QPointF& unit, double radius) {
        // In a 160 by 160 rectangle the tier's glow centres on (32, 24), and its radius of 220
        // reaches every corner.
        const QPointF centre(rect.left() + unit.x() * rect.width(), rect.top() + unit.y() * rect.height());
        QRadialGradient gradient(centre, radius);
        // The edge keeps the glow's hue and loses only its opacity, so the fade does not drift
        // towards another colour.
        QColor clear = color;
        clear.setAlphaF(0);
        gradient.setColorAt(0, color);
        gradient.setColorAt(1, clear);
        painter.fillRect(rect, gradient);
    };
    glow(look.tierGlow, look.tierCentre, look.tierRadius);
    glow(look.orangeGlow, look.orangeCentre, look.orangeRadius);
    painter.restore();
}

WidgetBackdrop::WidgetBackdrop(Tier tier, ColorScheme scheme, QWidget* parent)
    : QWidget(parent), tier_(tier), scheme_(scheme)
{
    // Lets clicks through to the widgets it shares its place with.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void WidgetBackdrop::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paintWidgetBackdrop(painter, rect(), tier_, scheme_);
}

} // namespace Pelloran
