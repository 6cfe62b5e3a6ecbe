#pragma once

#include "Pelloran/views/kit/ColorScheme.h"

#include <QtGui/QImage>

#include <functional>
#include <string>

class QPainter;

namespace Pelloran {

// One picture of the store listing: a 1440 × 900 point canvas on the
// application's tinted window background (violet), the headline and the
// line under it at the top, and below them, from 190 points down, the
// content that the caller draws into the rest of the canvas.
class StoreShot {
public:
    static constexpr double width = 1440;
    static constexpr double height = 900;
    static constexpr double headerTop = 58;
    static constexpr double contentTop = 190;

    // Draws the content into the given area (points), top aligned, full width.
    using Content = std::function<void(QPainter& painter, const QRectF& area)>;

    // The canvas at SnapshotFolder::scale (2880 × 1800 pixels); empty when it cannot be made.
    static QImage render(const std::string& headline, const std::string& sub, ColorScheme scheme, const Content& content);
};

} // namespace Pelloran
