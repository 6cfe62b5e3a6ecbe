#include "Pelloran/views/selftest/SelfTestGlobePainter.h"

#include "Pelloran/views/globe/DustLayer.h"
#include "Pelloran/views/globe/GlobeBlur.h"
#include "Pelloran/views/globe/SoftPixels.h"
#include "Pelloran/views/globe/SplitMix64.h"

#include <QtGui/QImage>
#include <QtGui/QLinearGradient>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtGui/QRadialGradient>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace Pelloran::SelfTestGlobe {

namespace {

constexpr double pi = std::numbers::pi;
constexpr double twoPi = 2 * std::numbers::pi;
constexpr int rayCount = 72;
// The soft layers are drawn at half a pixel per point: each is blurred by two
// points or more, so finer pixels would only be blurred away, at four times the cost.
constexpr double layerScale = 0.5;

// The images the soft layers are drawn in, kept between frames (main thread
// only), in their own pixels: a painter takes no device pixel ratio below 1,
// so the points are scaled to them by hand.
QImage& scratchImage(int slot, QSizeF size, double scale)
{
    static std::array<QImage, 4> images;
    QImage& image = images[static_cast<std::size_t>(slot)];
    const QSize pixels(std::max(1, static_cast<int>(std::ceil(size.width() * scale))),
                       std::max(1, static_cast<int>(std::ceil(size.height() * scale))));
    if (image.size() != pixels) image = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

// A layer of soft shapes: drawn into an image of its own, blurred as a
// whole, then laid into the frame's glow (added to it in the dark
// appearance), so its blur and blending stay inside it. The glow, where the
// layers meet at the same coarse pixels, goes onto the frame once: laying
// over (or adding) is associative, so this is the frame the layers would
// make one by one, for one scaled laying instead of three. Every laying is
// done in the images' own pixels (SoftPixels), never handed to the drawing
// engine's helper threads.
class Layer {
public:
    Layer(int slot, QSizeF size) : image_(scratchImage(slot, size, layerScale)) {}
    // A painter on the layer, begun on first use.
    QPainter& painter()
    {
        if (!painter_.isActive()) {
            painter_.begin(&image_);
            painter_.setRenderHint(QPainter::Antialiasing);
            // A painter takes no device pixel ratio below 1: points are
            // scaled to the layer's coarser pixels by hand.
            painter_.scale(layerScale, layerScale);
        }
        return painter_;
    }
    // The layer's own pixels, for shapes drawn straight into them.
    QImage& pixels() { return image_; }

    void composite(QImage& glow, SoftPixels::Blend blend, double blurPoints)
    {
        if (painter_.isActive()) painter_.end();
        blurImage(image_, blurPoints * layerScale);
        SoftPixels::layOver(glow, image_, blend);
    }

private:
    QImage& image_;
    QPainter painter_;
};

double clamp01(double value) { return std::clamp(value, 0.0, 1.0); }

} // namespace

const std::vector<Puff>& puffs()
{
    static const std::vector<Puff> list = [] {
        std::vector<Puff> made;
        SplitMix64 random(3846);
        for (int i = 0; i < 110; ++i) {
            const double jitter = random.halfOpen(0, 0.08);
            Puff puff;
            puff.offset = random.closed(-0.035, 0.035);
            puff.size = random.closed(0.05, 0.11);
            puff.drift = random.closed(-0.015, 0.015);
            puff.phase = random.halfOpen(0, twoPi);
            puff.weight = random.closed(0.6, 1.4);
            puff.angle = jitter + 2 * (i / 110.0) * pi;
            made.push_back(puff);
        }
        return made;
    }();
    return list;
}

std::optional<int> badRegion(std::optional<std::uint32_t> failingLBA, std::int64_t capacityBytes, int regionCount,
                             std::int64_t logicalSectorSize)
{
    if (!failingLBA || capacityBytes < 1 || regionCount < 1) return std::nullopt;
    const std::int64_t blockBytes = logicalSectorSize > 0 ? logicalSectorSize : 512;
    const std::int64_t blocks = capacityBytes / blockBytes;
    // The log holds 32 bits of the address: past them the block could lie anywhere.
    if (blocks > (std::int64_t{1} << 32)) return std::nullopt;
    const double sectors = static_cast<double>(blocks);
    if (!(sectors > *failingLBA)) return std::nullopt;
    const double share = *failingLBA / sectors * regionCount;
    return std::min(regionCount - 1, static_cast<int>(share));
}

double shownPercent(const Moment& moment)
{
    if (moment.kind == Moment::Kind::passed) return 100;
    return std::clamp(moment.percent, 0, 100);
}

bool rayDrawn(int ray, double p) { return 100.0 * (ray + 0.5) / rayCount <= p; }

bool marksRegion(const Moment& moment, std::size_t count)
{
    return moment.kind == Moment::Kind::failed && moment.badRegion && *moment.badRegion >= 0 &&
           static_cast<std::size_t>(*moment.badRegion) < count;
}

const ScanGlobe& sharedGlobe()
{
    static const ScanGlobe globe(regions, ScanGlobe::seed);
    return globe;
}

double radiusFor(QSizeF size)
{
    const double half = std::min(size.width(), size.height()) / 2;
    if (!(half > 0) || !(reach(0) < half)) return 0;
    // The reach grows with the radius: the largest radius that fits, to a hundredth of a point.
    double fits = 0;
    double tooLarge = half;
    while (tooLarge - fits > 0.01) {
        const double middle = (fits + tooLarge) / 2;
        (reach(middle) <= half ? fits : tooLarge) = middle;
    }
    return fits;
}

void draw(QPainter& painter, QSizeF size, double t, const ScanGlobe& globe, const Moment& moment,
          const GlobeColors& colors, std::optional<Wave> wave)
{
    drawWithRadius(painter, size, radiusFor(size), t, globe, moment, colors, wave);
}

void drawWithRadius(QPainter& painter, QSizeF size, double R, double t, const ScanGlobe& globe, const Moment& moment,
                    const GlobeColors& colors, std::optional<Wave> wave)
{
    const double w = size.width();
    const double h = size.height();
    const double cx = w / 2;
    const double cy = h / 2;
    if (!(R > 0)) return;
    static std::vector<ScanGlobe::Projected> projected;
    globe.project(0.04 * t, cx, cy, 0.76 * R, projected);
    const auto& wobble = globe.wobble();

    const double p = shownPercent(moment);
    const int pInt = static_cast<int>(p);
    const double sweep = p * (1 - std::cos(0.55 * t)) / 2;
    const bool failed = moment.kind == Moment::Kind::failed;
    const std::uint32_t ringColour = failed ? colors.ember : colors.violet;
    const std::uint32_t highlightColour = failed ? colors.ember : colors.hi;
    const bool marked = marksRegion(moment, projected.size());
    const auto blend = colors.dark ? SoftPixels::Blend::plus : SoftPixels::Blend::over;

    // The frame is drawn in pixels of its own, at the painter's scale, and
    // laid onto the painter whole at the end.
    const QTransform device = painter.deviceTransform();
    const double scale = std::max(std::sqrt(std::abs(device.determinant())), 0.25);
    static DustLayer frame;
    frame.begin(QSize(std::max(1, static_cast<int>(std::ceil(w * scale))), std::max(1, static_cast<int>(std::ceil(h * scale)))),
                scale);

    // Dust: twelve depth buckets, nearer particles larger and brighter.
    {
        double b = 0.7;
        if (moment.kind == Moment::Kind::running) b = 0.85 + 0.35 * (0.5 + 0.5 * std::sin(1.05 * t));
        if (moment.kind == Moment::Kind::passed) b = 1.6;
        const std::uint32_t colour = moment.kind == Moment::Kind::passed ? colors.hi : colors.violet;
        const double base = colors.dark ? 0.14 : 0.12;
        std::array<QColor, 12> bucketColours;
        for (int k = 0; k < 12; ++k) bucketColours[static_cast<std::size_t>(k)] = globeColor(colour, std::min(b * ((k + 0.5) * 0.34 / 12 + base), 1.0));
        const bool skips = failed && moment.badRegion.has_value();
        for (std::size_t i = 0; i < projected.size(); ++i) {
            if (skips && static_cast<int>(i) == *moment.badRegion) continue;
            const auto& point = projected[i];
            const double d = point.depth;
            const double a = 2 * d + 1.2;
            const double s = 1.1 * d + 0.7;
            const auto& wob = wobble[i];
            const double x = point.x + a * std::sin(wob[0] + t * wob[2]);
            const double y = point.y + a * std::cos(wob[1] + t * wob[3]);
            const int k = std::clamp(static_cast<int>(12 * d), 0, 11);
            frame.addSquare(x - s / 2, y - s / 2, s, bucketColours[static_cast<std::size_t>(k)]);
        }
    }

    // The soft layers meet in the glow, laid onto the frame after the dust.
    QImage& glow = scratchImage(3, size, layerScale);

    // Light: a core that wanders round the centre, and the rays of the ground covered.
    {
        const double k = 0.35 + 0.65 * p / 100;
        const double coreBoost = wave ? 1 + 0.6 * std::sin(pi * wave->progress) : 1;
        const QPointF L(cx + 0.14 * R * std::cos(0.31 * t), cy + 0.10 * R * std::sin(0.47 * t));
        const double r0 = R * (0.2 + 0.1 * k);
        // The core goes into the glow first: laid (or added) under the layers
        // there, it meets the frame as it would drawn on it before them.
        SoftPixels::radialGlow(glow, L * layerScale, r0 * layerScale,
                               globeColor(highlightColour, (colors.dark ? 0.32 : 0.16) * k * coreBoost),
                               globeColor(ringColour, 0), blend);

        if (p > 0) {
            Layer rays(0, size);
            QPainter& layer = rays.painter();
            // Blurred as a whole afterwards: the wedges need no soft edges of their own.
            layer.setRenderHint(QPainter::Antialiasing, false);
            layer.setPen(Qt::NoPen);
            const double rayRadius = 1.12 * R;
            const double base = colors.dark ? 0.10 : 0.06;
            const double cap = colors.dark ? 0.45 : 0.30;
            const double rayBoost = wave ? 1 + 1.5 * std::sin(pi * wave->progress) : 1;
            for (int i = 0; i < rayCount; ++i) {
                if (!rayDrawn(i, p)) continue;
                const double f = (i + 0.5) / rayCount;
                const double q = 100 * f;
                const double a = std::sin(2.3 * i);
                const double bb = std::sin(0.9 * t + 1.7 * i);
                const double boost = wave && wave->from <= q && q < wave->to ? rayBoost : 1;
                const double theta = twoPi * f - pi / 2;
                const double g = std::exp(-std::pow((q - sweep) / 6, 2));
                const double alpha = std::min((1 + 2.6 * g) * base * (0.55 + 0.45 * bb) * boost, cap);
                const double hw = (0.25 + 0.35 * (0.5 + 0.5 * a)) * 2.5 * pi / 180;
                QPainterPath wedge(L);
                for (int step = 0; step <= 4; ++step) {
                    const double angle = theta - hw + 2 * hw * step / 4;
                    wedge.lineTo(cx + rayRadius * std::cos(angle), cy + rayRadius * std::sin(angle));
                }
                wedge.closeSubpath();
                QLinearGradient fill(L, QPointF(cx + rayRadius * std::cos(theta), cy + rayRadius * std::sin(theta)));
                fill.setColorAt(0, globeColor(ringColour, 0));
                fill.setColorAt(0.45, globeColor(ringColour, 0.25 * alpha));
                fill.setColorAt(0.835 / 1.12, globeColor(highlightColour, alpha));
                fill.setColorAt(1, globeColor(ringColour, 0));
                layer.fillPath(wedge, fill);
            }
            rays.composite(glow, blend, std::max(0.012 * R, 2.0));
        }
    }

    // Puffs: the ring, lit behind the test's progress; the next tenth twinkles while it runs.
    {
        Layer layer(1, size);
        QImage& puffPixels = layer.pixels();
        const double pF = pInt;
        const double waveBoost = wave ? 1 + 2.2 * std::sin(pi * std::min(1.4 * wave->progress, 1.0)) : 1;
        const double lit = colors.dark ? 0.20 : 0.16;
        for (const Puff& puff : puffs()) {
            const double theta = puff.angle + puff.drift * t;
            const double pos = 100 * std::fmod(std::fmod(theta + pi / 2, twoPi) + twoPi, twoPi) / twoPi;
            const double m = clamp01((pF - pos) / 3 + 0.5);
            double dim = 0.035;
            if (moment.kind == Moment::Kind::running && pF <= pos && pos < pF + 10) {
                dim = 0.035 + 0.07 * (0.5 + 0.5 * std::sin(2.2 * t + puff.phase));
            }
            const double bright = pos <= pF ? 1 + 1.6 * std::exp(-std::pow((pos - sweep) / 7, 2)) : 1;
            const double wb = wave && wave->from <= pos && pos < wave->to ? waveBoost : 1;
            const double alpha = bright * wb * puff.weight * ((1 - m) * dim + m * lit);
            if (alpha <= 0.004) continue;
            const double rho = R * (0.835 + puff.offset + 0.012 * std::sin(0.7 * t + puff.phase));
            const QPointF Q(cx + rho * std::cos(theta), cy + rho * std::sin(theta));
            const double r = R * puff.size;
            const std::uint32_t colour = m > 0.5 ? ringColour : colors.violet;
            SoftPixels::radialGlow(puffPixels, Q * layerScale, r * layerScale, globeColor(colour, std::min(alpha, 1.0)),
                                   globeColor(colour, 0), SoftPixels::Blend::over);
        }
        layer.composite(glow, blend, std::max(0.045 * R, 4.0));
    }

    // The wave: an arc over the stretch just covered, swelling outward as it fades.
    if (wave) {
        Layer layer(2, size);
        QPainter& wavePainter = layer.painter();
        wavePainter.setRenderHint(QPainter::Antialiasing, false); // blurred as a whole afterwards
        const double radius = R * (0.45 + 0.75 * wave->progress);
        const double start = twoPi * wave->from / 100 - pi / 2;
        const double end = twoPi * wave->to / 100 - pi / 2;
        QPainterPath arc;
        const QRectF box(cx - radius, cy - radius, 2 * radius, 2 * radius);
        // Qt counts degrees anticlockwise on screen; the ring's angles run clockwise.
        arc.arcMoveTo(box, -start * 180 / pi);
        arc.arcTo(box, -start * 180 / pi, -(end - start) * 180 / pi);
        QPen pen(globeColor(ringColour, 0.55 * (1 - wave->progress)), 0.07 * R, Qt::SolidLine, Qt::RoundCap, Qt::MiterJoin);
        pen.setMiterLimit(10);
        wavePainter.strokePath(arc, pen);
        layer.composite(glow, blend, std::max(0.05 * R, 5.0));
    }

    SoftPixels::layOverScaled(frame.image(), glow, blend);

    // The first bad block: its particle, a dashed line to the rim and a red glow there.
    if (marked) {
        QPainter marker(&frame.image());
        marker.setRenderHint(QPainter::Antialiasing);
        const auto index = static_cast<std::size_t>(*moment.badRegion);
        const auto& point = projected[index];
        const double a = 2 * point.depth + 1.2;
        const auto& wob = wobble[index];
        const QPointF B(point.x + a * std::sin(wob[0] + t * wob[2]), point.y + a * std::cos(wob[1] + t * wob[3]));
        const double phi = std::atan2(B.y() - cy, B.x() - cx);
        const QPointF E(cx + 0.92 * R * std::cos(phi), cy + 0.92 * R * std::sin(phi));
        QPen dashed(globeColor(colors.red, 0.55), 1, Qt::CustomDashLine, Qt::FlatCap, Qt::MiterJoin);
        dashed.setDashPattern({2, 3});
        dashed.setMiterLimit(10);
        marker.setPen(dashed);
        marker.drawLine(B, E);
        marker.setPen(Qt::NoPen);
        marker.fillRect(QRectF(B.x() - 1.2, B.y() - 1.2, 2.4, 2.4), globeColor(colors.red, 0.9));
        const double half = 8.05 * std::max(0.8, 0.0105 * R);
        marker.setCompositionMode(colors.dark ? QPainter::CompositionMode_Plus : QPainter::CompositionMode_SourceOver);
        marker.setRenderHint(QPainter::SmoothPixmapTransform);
        marker.drawImage(QRectF(E.x() - half, E.y() - half, 2 * half, 2 * half), glowSprite(colors.red));
    }

    // Laid on whole pixels as it is (the painter's own scale): a plain copy.
    painter.drawImage(QPointF(0, 0), frame.image());
}

} // namespace Pelloran::SelfTestGlobe
