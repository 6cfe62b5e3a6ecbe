/*
 * Picks the globes' palette for an appearance, turns its packed colours into QColor, and renders
 * each colour's glow once into a cache that later calls read.
 */
#include "Pelloran/views/globe/GlobeColors.h"

#include <QtGui/QPainter>
#include <QtGui/QRadialGradient>

#include <algorithm>
#include <map>

namespace Pelloran {

GlobeColors GlobeColors::forScheme(ColorScheme scheme)
{
    if (scheme == ColorScheme::dark) return {0xC7B2FF, 0x9569FE, 0xFE843D, 0xFF5468, true};
    return {0x9B7BFF, 0x7F3CF2, 0xEB6202, 0xE02D45, false};
}

QColor globeColor(std::uint32_t rgb, double opacity)
{
    QColor color(static_cast<int>((rgb >> 16) & 0xFF), static_cast<int>((rgb >> 8) & 0xFF), static_cast<int>(rgb & 0xFF));
    color.setAlphaF(static_cast<float>(std::clamp(opacity, 0.0, 1.0)));
    return color;
}

const QImage& glowSprite(std::uint32_t rgb)
{
    static std::map<std::uint32_t, QImage> sprites;
    // Map nodes do not move on insertion, so references handed out earlier stay valid when another
    // colour is added.
    if (const auto found = sprites.find(rgb); found != sprites.end()) return found->second;
    QImage image(64, 64, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        // The inner scope ends the painter before the image is moved into the map.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        QRadialGradient gradient(QPointF(32, 32), 32);
        gradient.setColorAt(0.0, globeColor(rgb, 1.0));
        gradient.setColorAt(0.16, globeColor(rgb, 0.9));
        gradient.setColorAt(0.42, globeColor(rgb, 0.22));
        // Full transparency at radius 32 leaves the square's corners clear, so no edge shows when
        // the sprite is scaled.
        gradient.setColorAt(1.0, globeColor(rgb, 0.0));
        painter.fillRect(QRectF(0, 0, 64, 64), gradient);
    }
    return sprites.emplace(rgb, std::move(image)).first->second;
}

} // namespace Pelloran
