/*
 * Paints the window's backdrop in layers: the window colour, the sky, a glow in the signal colour
 * near the top left and an orange one at the bottom right. A new signal colour is blended in as
 * the blend value runs from 0 to 1. Below 1 each paint draws the layers afresh; from 1 on they
 * come from a kept picture, so a change to the signal or scheme must invalidate it.
 */
#include "Pelloran/views/window/WindowBackground.h"

#include "Pelloran/views/kit/ButtonLook.h"
#include "Pelloran/views/kit/Palette.h"
#include "Pelloran/views/window/RenderRun.h"
#include "Pelloran/views/window/Sky.h"

#include <QtGui/QPainter>
#include <QtGui/QRadialGradient>

namespace Pelloran {

namespace {

// The radius should not exceed half the frame's shorter side, or the glow is cut off at an edge.
// The signal's glow, 420 in a frame 840 high, reaches clear exactly at top and bottom.
void glow(QPainter& painter, const QRectF& frame, double radius, const QColor& color, double opacity)
{
    QRadialGradient gradient(frame.center(), radius);
    gradient.setColorAt(0, withOpacity(color, opacity));
    QColor clear = color;
    clear.setAlphaF(0);
    gradient.setColorAt(1, clear);
    painter.fillRect(frame, gradient);
}

} // namespace

WindowBackground::WindowBackground(OKLab signal, ColorScheme scheme, QWidget* parent)
    : QWidget(parent), from_(signal), signal_(signal), scheme_(scheme), blend_(1, [this] { update(); })
{
    // Qt does not clear the area first, so painting must cover all of it; the window colour's fill
    // does.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void WindowBackground::setSignal(OKLab signal)
{
    if (signal == signal_) return;
    // Start from the colour shown now, so a change during a change stays smooth.
    const double t = blend_.value();
    // Must come before the new signal is stored, as it still needs the old target. Halfway from a
    // lightness of 0.4 to 0.8, the next blend starts at 0.6.
    from_ = OKLab{from_.l + (signal_.l - from_.l) * t, from_.a + (signal_.a - from_.a) * t,
                  from_.b + (signal_.b - from_.b) * t};
    signal_ = signal;
    settled_.invalidate();
    if (RenderRun::active()) {
        blend_.set(1);
    } else {
        blend_.set(0);
        blend_.animateTo(1, Motion::smooth);
    }
    update();
}

void WindowBackground::setColorScheme(ColorScheme scheme)
{
    scheme_ = scheme;
    settled_.invalidate();
    update();
}

double WindowBackground::skyOpacity(ColorScheme scheme) { return scheme == ColorScheme::dark ? 0.75 : 0.9; }

void WindowBackground::paint(QPainter& painter, const QSizeF& size, const QColor& signal, ColorScheme scheme)
{
    const Palette palette(scheme);
    const bool dark = scheme == ColorScheme::dark;
    painter.save();
    // The sky and glows may reach past the given size, and intersecting also keeps any clip the
    // painter already had.
    painter.setClipRect(QRectF(QPointF(0, 0), size), Qt::IntersectClip);
    painter.fillRect(QRectF(QPointF(0, 0), size), palette.window);
    painter.save();
    painter.setOpacity(painter.opacity() * skyOpacity(scheme));
    Sky::paint(painter, skyFrame, dark);
    painter.restore();
    glow(painter, QRectF(-40, -320, 1000, 840), 420, signal, dark ? 0.2 : 0.13);
    glow(painter, QRectF(size.width() - 640, size.height() - 320, 900, 700), 340, palette.orange, dark ? 0.1 : 0.08);
    painter.restore();
}

void WindowBackground::paintEvent(QPaintEvent*)
{
    // Qt limits the painting to the area to be drawn again, so a child's
    // small animation repaints only the sky behind it; once the tint has
    // settled, from the picture drawn then.
    QPainter painter(this);
    const double t = blend_.value();
    const OKLab shown{from_.l + (signal_.l - from_.l) * t, from_.a + (signal_.a - from_.a) * t,
                      from_.b + (signal_.b - from_.b) * t};
    const auto draw = [&](QPainter& into) { paint(into, size(), shown.color(), scheme_); };
    if (t < 1) draw(painter);
    else settled_.paint(painter, QSizeF(size()), draw);
}

} // namespace Pelloran
