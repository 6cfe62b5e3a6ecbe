#include "Pelloran/views/menubar/PanelPlacement.h"

#include <algorithm>

namespace Pelloran {

QPoint PanelPlacement::place(const std::optional<QRect>& icon, const QRect& available, const QSize& panel)
{
    // x and y the smallest inside the area; the largest that keeps the panel inside (never below the smallest).
    const int left = available.left();
    const int top = available.top();
    const int right = std::max(left, available.left() + available.width() - panel.width());
    const int bottom = std::max(top, available.top() + available.height() - panel.height());
    if (!icon || icon->isEmpty()) {
        return QPoint(std::max(left, right - edgeGap), std::min(bottom, top + edgeGap));
    }
    const int x = std::clamp(icon->left() + icon->width() - panel.width(), left, right);
    const bool iconInUpperHalf = icon->center().y() < available.center().y();
    const int y = iconInUpperHalf ? icon->top() + icon->height() + iconGap : icon->top() - iconGap - panel.height();
    return QPoint(x, std::clamp(y, top, bottom));
}

} // namespace Pelloran
