#pragma once

#include <QtCore/QSizeF>
#include <QtGui/QImage>

#include <algorithm>
#include <cmath>

namespace Pelloran::ScanFilmRunParts {

// A clear picture of `points` drawn at `scale` pixels a point (at least one
// pixel each way); null when it cannot be made.
inline QImage transparentImage(QSizeF points, double scale)
{
    const int width = std::max(1, static_cast<int>(std::ceil(points.width() * scale)));
    const int height = std::max(1, static_cast<int>(std::ceil(points.height() * scale)));
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) return image;
    image.fill(Qt::transparent);
    return image;
}

} // namespace Pelloran::ScanFilmRunParts
