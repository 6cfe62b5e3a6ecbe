/*
 * Composes finished pictures with QPainter: measures them in points, pads or clips them onto a
 * fresh clear image, or paints them over a blurred shadow. Sizes come from pixel counts divided by
 * the shared scale, and new images carry that scale as their pixel ratio, so drawing code works in
 * points throughout. The shadow is built apart, as a plain coverage array at its own resolution,
 * and then scaled into the caller's painter.
 */
#include "Pelloran/programs/snapshots/PictureEffects.h"

#include "Pelloran/views/kit/Shapes.h"
#include "Pelloran/programs/snapshots/SnapshotFolder.h"

#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

#include <algorithm>
#include <cmath>
#include <vector>

namespace Pelloran::PictureEffects {

namespace {

constexpr double scale = SnapshotFolder::scale;

// The pixel ratio is set before any painter opens on the image, so painters take coordinates in
// points. An empty size gives a null image, which callers must test before painting.
QImage blank(const QSizeF& points)
{
    QImage image(static_cast<int>(std::lround(points.width() * scale)), static_cast<int>(std::lround(points.height() * scale)),
                 QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) return image;
    image.setDevicePixelRatio(scale);
    image.fill(Qt::transparent);
    return image;
}

// One pass of a running box average of `reach` samples on each side, along
// rows (`stride` 1) or columns (`stride` the row length).
void boxPass(std::vector<float>& values, int count, int lines, int step, int lineStep, int reach)
{
    std::vector<float> line(static_cast<std::size_t>(count));
    const float width = static_cast<float>(2 * reach + 1);
    for (int l = 0; l < lines; ++l) {
        const auto at = [&](int i) -> float& {
            return values[static_cast<std::size_t>(l) * static_cast<std::size_t>(lineStep) +
                          static_cast<std::size_t>(i) * static_cast<std::size_t>(step)];
        };
        double sum = 0;
        for (int i = -reach; i <= reach; ++i) {
            if (i >= 0 && i < count) sum += at(i);
        }
        for (int i = 0; i < count; ++i) {
            line[static_cast<std::size_t>(i)] = static_cast<float>(sum / width);
            const int leaving = i - reach;
            const int entering = i + reach + 1;
            // Moves the window on to i + 1. Both reads need the unblurred values, which is why
            // results wait in `line` until the whole line is done.
            if (leaving >= 0) sum -= at(leaving);
            if (entering < count) sum += at(entering);
        }
        for (int i = 0; i < count; ++i) at(i) = line[static_cast<std::size_t>(i)];
    }
}

} // namespace

// Uses the raw pixel count, so a picture measures the same whether or not its own pixel ratio was
// set.
QSizeF pointSize(const QImage& picture) { return QSizeF(picture.width() / scale, picture.height() / scale); }

QImage padded(const QImage& picture, const QMarginsF& margins, std::optional<QColor> background)
{
    const QSizeF inner = pointSize(picture);
    QImage image = blank(QSizeF(inner.width() + margins.left() + margins.right(),
                                inner.height() + margins.top() + margins.bottom()));
    if (image.isNull()) return image;
    // Filled before the picture is drawn, so the colour also shows through the picture's clear
    // parts.
    if (background) image.fill(*background);
    QPainter painter(&image);
    painter.drawImage(QRectF(QPointF(margins.left(), margins.top()), inner), picture);
    return image;
}

QImage onColor(const QImage& picture, const QColor& color) { return padded(picture, QMarginsF(), color); }

QImage rounded(const QImage& picture, double radius, std::optional<QColor> border)
{
    const QSizeF size = pointSize(picture);
    QImage image = blank(size);
    if (image.isNull()) return image;
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPainterPath outline = continuousRoundedRect(QRectF(QPointF(0, 0), size), radius);
    // The clip stays in force for the border as well, which the stroke below relies on.
    painter.setClipPath(outline);
    painter.drawImage(QRectF(QPointF(0, 0), size), picture);
    if (border) {
        // An inner border: the stroke's outer half falls outside the clip.
        QPen pen(*border);
        pen.setWidthF(2);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(outline);
    }
    return image;
}

void drawShadowed(QPainter& painter, const QImage& picture, const QRectF& target, const Shadow& shadow)
{
    if (shadow.opacity > 0 && shadow.radius > 0 && !picture.isNull()) {
        // The shape's coverage at a quarter of a point per pixel, with room
        // for the blur to spread, blurred by three box passes (close to a
        // Gaussian of deviation radius / 2).
        constexpr double perPoint = 4;
        const double sigma = shadow.radius / 2 * perPoint;
        // A box of width w has variance (w² - 1) / 12, and three passes add up, so this solves for
        // the w that gives sigma². Radius 8 gives sigma 16, width about 32.02 and `reach` 16.
        const double boxWidth = std::sqrt(12 * sigma * sigma / 3 + 1);
        const int reach = std::max(1, static_cast<int>(std::lround((boxWidth - 1) / 2)));
        // Each pass spreads coverage by `reach` pixels, so three need 3 * reach; the 2 more keep a
        // clear edge. With `reach` 16 the room is 50 pixels, or 12.5 points.
        const int room = 3 * reach + 2;
        // The offset is in the picture's own points: drawn at twice its size, the picture's shadow
        // moves twice as far.
        const double sx = target.width() / pointSize(picture).width();
        const double sy = target.height() / pointSize(picture).height();
        const int shapeWidth = std::max(1, static_cast<int>(std::lround(target.width() * perPoint)));
        const int shapeHeight = std::max(1, static_cast<int>(std::lround(target.height() * perPoint)));
        const int width = shapeWidth + 2 * room;
        const int height = shapeHeight + 2 * room;
        QImage coverage(width, height, QImage::Format_ARGB32_Premultiplied);
        // Without memory for the coverage the shadow is left out, and the picture is still drawn.
        if (!coverage.isNull()) {
            coverage.fill(Qt::transparent);
            {
                // The inner block ends this painter before the pixels are read below.
                QPainter shape(&coverage);
                shape.setRenderHint(QPainter::SmoothPixmapTransform);
                shape.drawImage(QRectF(room, room, shapeWidth, shapeHeight), picture);
            }
            std::vector<float> alpha(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
            for (int y = 0; y < height; ++y) {
                const auto* row = reinterpret_cast<const QRgb*>(coverage.constScanLine(y));
                for (int x = 0; x < width; ++x) {
                    alpha[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)] =
                        static_cast<float>(qAlpha(row[x])) / 255.0f;
                }
            }
            for (int pass = 0; pass < 3; ++pass) {
                boxPass(alpha, width, height, 1, width, reach);
                // The same pass with the steps swapped: neighbours lie one row apart and each line
                // is a column.
                boxPass(alpha, height, width, width, 1, reach);
            }
            QImage blurred(width, height, QImage::Format_ARGB32_Premultiplied);
            for (int y = 0; y < height; ++y) {
                auto* row = reinterpret_cast<QRgb*>(blurred.scanLine(y));
                for (int x = 0; x < width; ++x) {
                    const float a = alpha[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                                          static_cast<std::size_t>(x)] *
                                    static_cast<float>(shadow.opacity);
                    // Black has zero colour channels at any alpha, so the value is already
                    // premultiplied.
                    row[x] = qRgba(0, 0, 0, std::clamp(static_cast<int>(std::lround(a * 255.0f)), 0, 255));
                }
            }
            const double roomPoints = room / perPoint;
            painter.save();
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            // Shifting back by the room puts the shape, not the clear edge around it, at the
            // target plus the offset.
            painter.drawImage(QRectF(target.x() + shadow.offset.x() * sx - roomPoints,
                                     target.y() + shadow.offset.y() * sy - roomPoints, width / perPoint,
                                     height / perPoint),
                              blurred);
            painter.restore();
        }
    }
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, picture);
    painter.restore();
}

} // namespace Pelloran::PictureEffects
