/*
 * Shows a small panel beside a button and makes the button toggle it. The click handler set up by
 * togglesPopover has the panel built, then showBy sizes, places and shows it, so its layout must
 * be filled before that. Closing deletes the panel, which clears the handler's guarded pointer,
 * and the next click builds a fresh one.
 */
#include "Pelloran/views/healthpage/PopoverFrame.h"

#include <QtCore/QPointer>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtGui/QScreen>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QLayout>

#include <algorithm>

namespace Pelloran {

PopoverFrame::PopoverFrame(const Palette& palette, QWidget* anchor) : QFrame(anchor, Qt::Popup), palette_(palette)
{
    setAttribute(Qt::WA_DeleteOnClose);
}

void PopoverFrame::showBy(QWidget& anchor, Side side, int width)
{
    setFixedWidth(width);
    // Wrapped paragraphs: the height follows from the fixed width, not from the hints.
    if (QLayout* content = layout()) setFixedHeight(content->totalHeightForWidth(width));
    constexpr int gap = 6;
    QPoint at;
    if (side == Side::above) {
        at = anchor.mapToGlobal(QPoint(anchor.width() / 2 - width / 2, -height() - gap));
    } else {
        at = anchor.mapToGlobal(QPoint(-width - gap, anchor.height() / 2 - height() / 2));
    }
    if (const QScreen* screen = anchor.screen()) {
        const QRect room = screen->availableGeometry();
        // The inner max keeps the upper bound from falling below the lower, which std::clamp does
        // not allow; a panel wider than the screen starts at its left edge.
        at.setX(std::clamp(at.x(), room.left(), std::max(room.left(), room.right() - width)));
        at.setY(std::clamp(at.y(), room.top(), std::max(room.top(), room.bottom() - height())));
    }
    move(at);
    show();
}

void PopoverFrame::mousePressEvent(QMouseEvent* event)
{
    // A press on the button that opened it closes it, without reaching the
    // button and opening it again.
    QWidget* anchor = parentWidget();
    const QPoint global = event->globalPosition().toPoint();
    if (!rect().contains(event->position().toPoint()) && anchor && anchor->rect().contains(anchor->mapFromGlobal(global))) {
        // Qt replays the press that closes a popup to the widget beneath unless this is set. It
        // has to come before the base handler, which does the closing.
        setAttribute(Qt::WA_NoMouseReplay);
    }
    QFrame::mousePressEvent(event);
}

void PopoverFrame::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette_.raised);
    painter.setPen(palette_.hairline);
    painter.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
}

void togglesPopover(QAbstractButton& button, std::function<PopoverFrame*()> make, PopoverFrame::Side side, int width)
{
    // Shared, because the handler's call operator is const yet has to change the pointer it keeps.
    auto open = std::make_shared<QPointer<PopoverFrame>>();
    QObject::connect(&button, &QAbstractButton::clicked, &button, [&button, open, make = std::move(make), side, width] {
        if (*open) {
            (*open)->close();
            return;
        }
        PopoverFrame* popover = make();
        *open = popover;
        popover->showBy(button, side, width);
    });
}

} // namespace Pelloran
