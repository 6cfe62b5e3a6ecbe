#include "Pelloran/views/window/Sky.h"

#include "Pelloran/views/kit/Palette.h"

#include <QtGui/QImage>
#include <QtGui/QLinearGradient>
#include <QtGui/QPainter>
#include <QtGui/QRadialGradient>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <future>
#include <optional>

namespace Pelloran::Sky {

namespace {

constexpr double skyScale = 2;
// The soft layers (hazes, clouds) are smooth, so they are drawn at a quarter
// of a point per pixel and stretched; only the stars need full resolution.
constexpr double hazeScale = 0.25;
// Where, as a fraction of the height, the sky has become the window's colour and starts to fade.
constexpr double fadeStart = 0.62;

// A small fixed-seed generator, so the sky is the same on every run and
// every machine (the standard distributions are not).
class SkyRandom {
public:
    explicit SkyRandom(std::uint64_t seed) : state_(seed) {}

    // Uniform in [0, 1).
    double next()
    {
        // SplitMix64.
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        z ^= z >> 31;
        return static_cast<double>(z >> 11) / static_cast<double>(1ull << 53);
    }

private:
    std::uint64_t state_;
};

QColor skyColor(int red, int green, int blue, double alpha)
{
    QColor color(red, green, blue);
    color.setAlphaF(static_cast<float>(std::clamp(alpha, 0.0, 1.0)));
    return color;
}

// A soft elliptical glow: a radial gradient from the colour to clear,
// stretched by `squash` across its width.
void skyBlob(QPainter& painter, QPointF centre, double radius, double squash, const QColor& color)
{
    painter.save();
    painter.translate(centre);
    painter.scale(squash, 1);
    QRadialGradient gradient(QPointF(0, 0), radius);
    gradient.setColorAt(0, color);
    QColor middle = color;
    middle.setAlphaF(color.alphaF() * 0.45f);
    gradient.setColorAt(0.45, middle);
    QColor clear = color;
    clear.setAlphaF(0);
    gradient.setColorAt(1, clear);
    painter.fillRect(QRectF(-radius, -radius, 2 * radius, 2 * radius), gradient);
    painter.restore();
}

// The whole design area as an opaque vertical wash from the sky's colour at
// the top to the theme's window colour. The hazes are drawn over opaque
// ground so they keep their hue (faint colours with little opacity drift in
// hue from one 8-bit step to the next); the sky fades out only at the end,
// at full resolution (`skyFadeOut`).
void skyWash(QPainter& painter, const QColor& top, const QColor& ground)
{
    QLinearGradient wash(QPointF(0, 0), QPointF(0, designHeight));
    wash.setColorAt(0, top);
    wash.setColorAt(fadeStart, ground);
    wash.setColorAt(1, ground);
    painter.fillRect(QRectF(0, 0, designWidth, designHeight), wash);
}

// Below `fadeStart` the sky, by then the window's own colour, fades to nothing.
void skyFadeOut(QPainter& painter)
{
    QLinearGradient mask(QPointF(0, 0), QPointF(0, designHeight));
    mask.setColorAt(0, Qt::black);
    mask.setColorAt(fadeStart, Qt::black);
    // Clear a little before the edge: gradients are drawn from a table of
    // steps, and the last row must be nothing at all.
    mask.setColorAt(0.985, Qt::transparent);
    mask.setColorAt(1, Qt::transparent);
    painter.save();
    painter.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    // Above `fadeStart` the mask is whole and changes nothing: only the rows that fade are gone over.
    painter.fillRect(QRectF(0, designHeight * fadeStart, designWidth, designHeight * (1 - fadeStart)), mask);
    painter.restore();
}

// How strongly something at height y shows: full at the top, gone at the bottom.
double skyFade(double y) { return std::pow(std::clamp(1 - y / designHeight, 0.0, 1.0), 1.3); }

QImage hazeLayer(bool dark)
{
    QImage haze(static_cast<int>(designWidth * hazeScale), static_cast<int>(designHeight * hazeScale),
                QImage::Format_ARGB32_Premultiplied);
    haze.fill(Qt::transparent);
    QPainter painter(&haze);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(hazeScale, hazeScale);
    const Palette palette(dark ? ColorScheme::dark : ColorScheme::light);
    const QColor ground = palette.window;
    if (dark) {
        skyWash(painter, skyColor(34, 22, 70, 1), ground);
        // A violet haze over the top left, a rose one beside it, a cool one to the right.
        skyBlob(painter, {380, 120}, 460, 1.3, withOpacity(palette.violet, 0.26));
        skyBlob(painter, {860, 60}, 320, 1.2, withOpacity(Brand::colors()[1], 0.14));
        skyBlob(painter, {1120, 330}, 380, 1.0, skyColor(86, 112, 240, 0.13));
        // A faint band of light from the upper left towards the right.
        painter.save();
        painter.translate(640, 260);
        painter.rotate(-14);
        skyBlob(painter, {0, 0}, 150, 4.8, skyColor(190, 170, 255, 0.09));
        skyBlob(painter, {-180, 10}, 70, 4.0, skyColor(220, 200, 255, 0.06));
        painter.restore();
    } else {
        skyWash(painter, skyColor(229, 222, 252, 1), ground);
        // A violet haze at the top left and a warm one to the right.
        skyBlob(painter, {300, 60}, 420, 1.3, withOpacity(palette.violet, 0.08));
        skyBlob(painter, {1160, 420}, 400, 1.0, skyColor(255, 186, 140, 0.16));
        // Soft clouds: clusters of white puffs, wider than tall.
        SkyRandom random(0x5C1E0D5ull);
        const QPointF banks[] = {{250, 300}, {760, 170}, {1130, 250}, {520, 520}};
        for (const QPointF& bank : banks) {
            for (int puff = 0; puff < 7; ++puff) {
                const QPointF at = bank + QPointF((random.next() - 0.5) * 300, (random.next() - 0.5) * 70);
                const double radius = 50 + random.next() * 60;
                skyBlob(painter, at, radius, 2.2, skyColor(255, 255, 255, 0.55 * skyFade(at.y()) + 0.1));
            }
        }
    }
    return haze;
}

void skyStars(QPainter& painter, bool dark)
{
    const QColor violet = Palette(dark ? ColorScheme::dark : ColorScheme::light).violet;
    SkyRandom random(dark ? 0xD1A5ull : 0x1A6ull);
    const int count = dark ? 560 : 150;
    painter.setPen(Qt::NoPen);
    for (int index = 0; index < count; ++index) {
        const double x = random.next() * designWidth;
        // More stars high up than low down.
        const double y = std::pow(random.next(), 1.7) * designHeight;
        const double size = random.next();
        const double brightness = random.next();
        const double hue = random.next();
        const double fade = skyFade(y);
        if (dark) {
            const double radius = 0.35 + 0.6 * size * size * size;
            QColor color = hue < 0.7 ? skyColor(236, 230, 255, 1)
                                     : (hue < 0.85 ? skyColor(255, 224, 204, 1) : skyColor(200, 214, 255, 1));
            const double alpha = (0.2 + 0.65 * brightness) * fade;
            // A few bright ones carry a soft halo.
            if (size > 0.965) {
                QRadialGradient halo(QPointF(x, y), 4.5);
                halo.setColorAt(0, skyColor(color.red(), color.green(), color.blue(), 0.3 * fade));
                halo.setColorAt(1, skyColor(color.red(), color.green(), color.blue(), 0));
                painter.setBrush(halo);
                painter.drawEllipse(QPointF(x, y), 4.5, 4.5);
            }
            color.setAlphaF(static_cast<float>(alpha));
            painter.setBrush(color);
            painter.drawEllipse(QPointF(x, y), radius, radius);
        } else {
            // Motes in the light: tiny violet specks, barely there.
            const double radius = 0.4 + 0.45 * size;
            painter.setBrush(withOpacity(violet, (0.05 + 0.12 * brightness) * fade));
            painter.drawEllipse(QPointF(x, y), radius, radius);
        }
    }
}

} // namespace

QImage draw(bool dark)
{
    // The largest picture of a launch (nearly 24 MB), drawn while the
    // window is built: it is gone over as few times as it can be. The hazes
    // are stretched over the whole of it, replacing what it held, so it
    // needs no clearing first.
    QImage sky(static_cast<int>(designWidth * skyScale), static_cast<int>(designHeight * skyScale),
               QImage::Format_ARGB32_Premultiplied);
    {
        QPainter painter(&sky);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(QRectF(0, 0, sky.width(), sky.height()), hazeLayer(dark));
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(skyScale, skyScale);
        skyStars(painter, dark);
        skyFadeOut(painter);
    }
    sky.setDevicePixelRatio(skyScale);
    return sky;
}

namespace {

// A theme's image: being drawn on its own thread, or drawn and kept.
struct Kept {
    std::future<QImage> drawing;
    std::optional<QImage> image;
};

Kept& kept(bool dark)
{
    static Kept night;
    static Kept day;
    return dark ? night : day;
}

} // namespace

void prepare(bool dark)
{
    Kept& sky = kept(dark);
    if (sky.image || sky.drawing.valid()) return;
    // Only a QImage and a painter on it: nothing the drawing touches belongs to the main thread.
    sky.drawing = std::async(std::launch::async, [dark] { return draw(dark); });
}

const QImage& image(bool dark)
{
    Kept& sky = kept(dark);
    if (!sky.image) sky.image = sky.drawing.valid() ? sky.drawing.get() : draw(dark);
    return *sky.image;
}

void paint(QPainter& painter, const QRectF& frame, bool dark)
{
    if (frame.isEmpty()) return;
    const QImage& sky = image(dark);
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(frame, sky, QRectF(0, 0, sky.width(), sky.height()));
    painter.restore();
}

} // namespace Pelloran::Sky
