/*
 * Gives a control its own proxy style that hides focus from the base style, then registers it for
 * the shared ring. Button options pass through a copy without the focus state, and everything else
 * goes on unchanged.
 */
#include "Pelloran/views/kit/RingOnlyStyle.h"

#include <QtWidgets/QStyleOptionButton>
#include <QtWidgets/QWidget>

namespace Pelloran {

namespace {

// A button's drawing options as if it had no focus.
QStyleOptionButton unfocused(const QStyleOptionButton& option)
{
    // The caller's option is const and describes the real state, so the flag is cleared in a copy.
    QStyleOptionButton copy(option);
    copy.state &= ~QStyle::State_HasFocus;
    return copy;
}

} // namespace

void RingOnlyStyle::apply(QWidget& control, FocusRings::Place place)
{
    auto* style = new RingOnlyStyle();
    // Setting a widget's style does not hand over ownership; as a child, the style is deleted with
    // the control.
    style->setParent(&control);
    control.setStyle(style);
    FocusRings::add(control, std::move(place));
}

void RingOnlyStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                                  const QWidget* widget) const
{
    // The frame is a primitive of its own, so it is dropped whole.
    if (element == PE_FrameFocusRect) return;
    if (const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option)) {
        const QStyleOptionButton plain = unfocused(*button);
        QProxyStyle::drawPrimitive(element, &plain, painter, widget);
        return;
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}

void RingOnlyStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                                const QWidget* widget) const
{
    if (const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option)) {
        const QStyleOptionButton plain = unfocused(*button);
        QProxyStyle::drawControl(element, &plain, painter, widget);
        return;
    }
    QProxyStyle::drawControl(element, option, painter, widget);
}

} // namespace Pelloran
