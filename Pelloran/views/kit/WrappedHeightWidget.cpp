/*
 * Raises the layout's hints to the height needed at the last known width, and reports new geometry
 * when a resize changes that height.
 */
#include "Pelloran/views/kit/WrappedHeightWidget.h"

#include <QtGui/QResizeEvent>
#include <QtWidgets/QLayout>

#include <algorithm>

namespace Pelloran {

QSize WrappedHeightWidget::sizeHint() const
{
    if (!layout()) return QWidget::sizeHint();
    QSize hint = layout()->totalSizeHint();
    const int width = laidOutWidth_ > 0 ? laidOutWidth_ : hint.width();
    hint.setHeight(std::max(hint.height(), heightForWidth(width)));
    return hint;
}

QSize WrappedHeightWidget::minimumSizeHint() const
{
    if (!layout()) return QWidget::minimumSizeHint();
    QSize least = layout()->totalMinimumSize();
    if (laidOutWidth_ > 0) least.setHeight(std::max(least.height(), heightForWidth(laidOutWidth_)));
    return least;
}

void WrappedHeightWidget::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // A change of height alone stops here, so the resize that updateGeometry() brings about does
    // not ask again.
    if (width() == laidOutWidth_) return;
    // -1 is also what heightForWidth() gives for a layout without height-for-width.
    const int before = laidOutWidth_ > 0 ? heightForWidth(laidOutWidth_) : -1;
    laidOutWidth_ = width();
    if (heightForWidth(laidOutWidth_) != before) updateGeometry();
}

} // namespace Pelloran
