/*
 * Draws a track, a fill from the leading edge and an end tick, all placed from one fraction. The
 * widget's painting stops at its own edge, so an overhang paints what is left of a tick that
 * passes it. Both take the tick from the same function, which keeps the two parts in line.
 * Positions are computed left to right and mirrored on the painter for right-to-left layouts.
 */
#include "Pelloran/views/kit/Rail.h"

#include "Pelloran/views/kit/MeterGeometry.h"
#include "Pelloran/views/kit/Mirror.h"
#include "Pelloran/views/kit/Overhang.h"

#include <QtCore/QEvent>
#include <QtGui/QLinearGradient>
#include <QtGui/QPainter>

namespace Pelloran {

void paintRail(QPainter& painter, const QRectF& rect, double fraction, const Palette& palette, bool hatched)
{
    const double width = rect.width();
    const auto rail = MeterGeometry::rail(fraction, width);
    const double trackTop = rect.center().y() - MeterGeometry::railTrackHeight / 2;

    painter.save();
    painter.setPen(Qt::NoPen);
    painter.fillRect(QRectF(rect.x(), trackTop, width, MeterGeometry::railTrackHeight), palette.inkFaint);
    if (rail.fillWidth > 0) {
        const QRectF fill(rect.x(), trackTop, rail.fillWidth, MeterGeometry::railTrackHeight);
        if (hatched) {
            painter.fillRect(fill, withOpacity(palette.context, 0.7));
        } else {
            QLinearGradient gradient(fill.topLeft(), fill.topRight());
            gradient.setColorAt(0, withOpacity(palette.ink, 0.22));
            gradient.setColorAt(1, palette.ink);
            painter.fillRect(fill, gradient);
        }
    }
    // Drawn after the fill so that it covers the fill's end; a rail without any fill still gets
    // its tick.
    painter.fillRect(tickRect(rect, fraction), palette.ink);
    painter.restore();
}

QRectF tickRect(const QRectF& rect, double fraction)
{
    const auto rail = MeterGeometry::rail(fraction, rect.width());
    return QRectF(rect.x() + rail.tickX, rect.center().y() - MeterGeometry::railHeight / 2,
                  MeterGeometry::railTickWidth, MeterGeometry::railHeight);
}

Rail::Rail(double fraction, const Palette& palette, bool hatched, QWidget* parent)
    : QWidget(parent), fraction_(fraction), palette_(palette), hatched_(hatched)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(static_cast<int>(MeterGeometry::railHeight));
    // The part of the tick past the trailing edge; the widget paints the rest.
    overhang_ = new Overhang(this, nullptr, [this](QPainter& painter, const QRectF& widgetRect) {
        const QRectF tick = tickRect(widgetRect, fraction_);
        // A tick that ends inside the rail is already whole. On a full rail 120 wide it reaches
        // 121, which leaves the strip from 120 to 121 to paint here.
        if (tick.right() <= widgetRect.right()) return;
        Mirror::mirrorShapes(painter, *this);
        // The clip is set after mirroring because it is read in the painter's current coordinates.
        // It keeps the part the widget paints from being painted twice.
        painter.setClipRect(QRectF(widgetRect.right(), tick.top(), tick.right() - widgetRect.right(), tick.height()),
                            Qt::IntersectClip);
        painter.fillRect(tick, palette_.ink);
    });
    placeOverhang();
}

void Rail::placeOverhang()
{
    const double past = MeterGeometry::railOverhang;
    // Margins name real sides and are not mirrored with the painter, so the side is chosen here
    // and again whenever the layout direction changes.
    overhang_->setMargins(Mirror::isRightToLeft(*this) ? QMarginsF(past, 0, 0, 0) : QMarginsF(0, 0, past, 0));
}

void Rail::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LayoutDirectionChange) placeOverhang();
    QWidget::changeEvent(event);
}

void Rail::setFraction(double fraction)
{
    fraction_ = fraction;
    update();
}

void Rail::setTheme(const Palette& palette)
{
    palette_ = palette;
    update();
}

QSize Rail::sizeHint() const { return QSize(120, static_cast<int>(MeterGeometry::railHeight)); }

void Rail::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The fill runs from the leading edge.
    Mirror::mirrorShapes(painter, *this);
    paintRail(painter, QRectF(rect()), fraction_, palette_, hatched_);
}

} // namespace Pelloran
