#include "Pelloran/views/kit/PaintCache.h"

#include <QtGui/QPainter>

#include <algorithm>
#include <cmath>

namespace Pelloran {

namespace {

bool onWholePixels(double value) { return std::abs(value - std::round(value)) < 1e-6; }

void drawStraight(QPainter& painter, const std::function<void(QPainter&)>& draw)
{
    painter.save();
    draw(painter);
    painter.restore();
}

} // namespace

void PaintCache::invalidate()
{
    image_ = QImage();
    scale_ = 0;
}

void PaintCache::paint(QPainter& painter, QSizeF size, const std::function<void(QPainter&)>& draw)
{
    if (!draw || size.isEmpty()) return;
    const QTransform device = painter.deviceTransform();
    const double scale = device.m11();
    const bool laidOver = device.type() <= QTransform::TxScale && scale > 0 && std::abs(device.m22() - scale) < 1e-9 &&
                          onWholePixels(device.dx()) && onWholePixels(device.dy());
    if (!laidOver) {
        drawStraight(painter, draw);
        return;
    }
    const bool same = size_ == size && scale_ == scale;
    if (!same) {
        // The first painting of this picture: it may well be the only one.
        image_ = QImage();
        size_ = size;
        scale_ = scale;
        drawStraight(painter, draw);
        return;
    }
    if (image_.isNull()) {
        const QSize pixels(std::max(1, static_cast<int>(std::ceil(size.width() * scale))),
                           std::max(1, static_cast<int>(std::ceil(size.height() * scale))));
        image_ = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        image_.setDevicePixelRatio(scale);
        image_.fill(Qt::transparent);
        QPainter picture(&image_);
        // Drawn as it is drawn straight: text placed by the painter's direction stands where it would.
        picture.setLayoutDirection(painter.layoutDirection());
        draw(picture);
    }
    // A plain copy of the pixels: smoothing would send the copy down the
    // drawing engine's slow path, which shares its rows out between threads.
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(QPointF(0, 0), image_);
    painter.restore();
}

} // namespace Pelloran
