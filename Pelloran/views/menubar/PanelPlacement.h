#pragma once

#include <QtCore/QRect>

#include <optional>

namespace Pelloran {

// Where the tray panel opens. Beside the tray icon when the desktop tells
// where the icon is: its right edge under the icon's right edge, below the
// icon when the icon is in the upper half of its screen, above it otherwise.
// Else at the top right of the screen that holds the pointer. Either way
// inside the screen's free area (clear of its panels), a gap of 4 points from
// the icon and 8 from the screen's edges.
struct PanelPlacement {
    static constexpr int iconGap = 4;
    static constexpr int edgeGap = 8;

    // `icon`: the icon's rectangle on screen, none (or empty) when unknown;
    // `available`: the free area of the screen it is on, or of the pointer's.
    static QPoint place(const std::optional<QRect>& icon, const QRect& available, const QSize& panel);
};

} // namespace Pelloran
