/*
 * Turns a row's enter, leave and hide events into a hover flag and a highlight opacity. The event
 * filter feeds setHovered, which moves the opacity and reports the flag, and the row calls paint
 * from its own paint event.
 */
#include "Pelloran/views/menubar/MenuHover.h"

#include "Pelloran/views/kit/Motion.h"
#include "Pelloran/views/kit/Palette.h"
#include "Pelloran/views/kit/Shapes.h"

#include <QtCore/QEvent>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QWidget>

namespace Pelloran {

MenuHover::MenuHover(QWidget* row, double radius, ColorScheme scheme, std::function<void(bool)> hoveredChanged)
    : QObject(row), row_(row), radius_(radius), scheme_(scheme), hoveredChanged_(std::move(hoveredChanged)),
      amount_(0, [row] { row->update(); })
{
    row->setAttribute(Qt::WA_Hover);
    row->installEventFilter(this);
}

void MenuHover::setHovered(bool hovered, bool animated)
{
    if (animated) amount_.animateTo(hovered ? 1 : 0, Motion::quick);
    else amount_.set(hovered ? 1 : 0);
    row_->update();
    // Tested after the opacity is set: a hide that follows a leave still ends the fade at once,
    // without a second callback.
    if (hovered == hovered_) return;
    hovered_ = hovered;
    if (hoveredChanged_) hoveredChanged_(hovered_);
}

QColor MenuHover::fill(ColorScheme scheme)
{
    return scheme == ColorScheme::dark ? QColor::fromRgbF(1.0F, 1.0F, 1.0F, 0.07F) : srgb(18, 15, 28, 0.06);
}

void MenuHover::paint(QPainter& painter, const QRectF& rect) const
{
    const double opacity = amount();
    if (opacity <= 0) return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Multiplied, so an opacity the painter already has still counts.
    painter.setOpacity(painter.opacity() * opacity);
    painter.fillPath(continuousRoundedRect(rect, radius_), fill(scheme_));
    painter.restore();
}

bool MenuHover::eventFilter(QObject*, QEvent* event)
{
    switch (event->type()) {
    case QEvent::Enter: setHovered(true); break;
    case QEvent::Leave: setHovered(false); break;
    // Not animated, so a row shown again does not start with a leftover highlight.
    case QEvent::Hide: setHovered(false, false); break;
    default: break;
    }
    return false;
}

} // namespace Pelloran
