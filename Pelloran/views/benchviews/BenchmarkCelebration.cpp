/*
 * Draws the two ornaments of a benchmark result, a burst of confetti and a gradient ribbon. A
 * confetti piece is rebuilt from its index and the burst's size by a seeded generator, and closed
 * formulas then give its place, opacity and squash from its age, so no state passes from frame to
 * frame and a given time can be drawn on its own. Counting and painting use the same age window
 * and so agree on what is flying. The ribbon measures its text with the font it later paints with.
 */
#include "Pelloran/views/benchviews/BenchmarkCelebration.h"

#include "Pelloran/views/kit/FalconLogo.h"
#include "Pelloran/views/kit/Fonts.h"
#include "Pelloran/views/kit/Palette.h"
#include "Pelloran/views/kit/LanguageLook.h"

#include <QtCore/QLocale>
#include <QtGui/QImage>
#include <QtGui/QPainter>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Pelloran {

namespace {

constexpr std::uint64_t goldenGamma = 0x9E3779B97F4A7C15ULL;

// The state moves by a fixed step and each output is a scrambled copy of it, so equal seeds give
// equal draws on every platform, which the standard library's distributions do not promise.
class SplitMix64 {
public:
    explicit SplitMix64(std::uint64_t state) : state_(state) {}
    double next()
    {
        state_ += goldenGamma;
        std::uint64_t z = state_;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        z ^= z >> 31;
        // The top 53 bits over 2^53 fit a double exactly, so the result lies in [0, 1) and never
        // reaches 1.
        return static_cast<double>(z >> 11) / 9007199254740992.0;
    }

private:
    std::uint64_t state_;
};

constexpr double drag = 0.42;       // s, the time constant of the air's drag
constexpr double fallSpeed = 201.6; // pt/s, the steady speed of the fall

QColor ink() { return srgb(11, 8, 18); }

QFont ribbonFont()
{
    QFont font = Fonts::monospaced(10.5, FontWeight::semibold);
    Fonts::setTracking(font, 1.6);
    return font;
}

} // namespace

ConfettiPiece::ConfettiPiece(int index, int of)
{
    SplitMix64 random(static_cast<std::uint64_t>(index) * goldenGamma + 24301);
    double r[12];
    // All eleven draws are taken up front and each slot has a fixed role, so the branches below
    // cannot shift a later draw. Reordering the slots changes how every burst looks.
    for (int k = 1; k <= 11; ++k) r[k] = random.next();
    // With 100 pieces, indices 0 to 39 leave the dial and 40 to 99 alternate, even ones from the
    // left corner and odd ones from the right. With 99 pieces all leave the dial.
    if (of >= 100 && index >= (2 * of) / 5) emitter = index % 2 == 0 ? Emitter::left : Emitter::right;
    const bool corner = emitter != Emitter::dial;
    // Y grows downwards, so negative angles throw upwards: the dial fans out from -160 to -8
    // degrees, the left corner leans right (-80 to -40) and the right corner leans left (-140 to
    // -100).
    double degrees = -160 + 152 * r[1];
    if (emitter == Emitter::left) degrees = -80 + 40 * r[1];
    if (emitter == Emitter::right) degrees = -140 + 40 * r[1];
    const double speed = corner ? 700 + 500 * r[2] : 260 + 500 * r[2];
    const double angle = degrees * std::numbers::pi / 180;
    velocity = QPointF(speed * std::cos(angle), speed * std::sin(angle));
    // Dial pieces start between 1.17 and 1.29 s, corner pieces between 1.27 and 1.49 s.
    delay = corner ? 1.17 + 0.1 + 0.22 * r[3] : 1.17 + 0.12 * r[3];
    life = 1.9 + 0.7 * r[4];
    spinRate = -9 + 18 * r[5];
    flipRate = 5 + 8 * r[6];
    phase = 2 * std::numbers::pi * r[7];
    sway = 6 + 10 * r[8];
    // The draw is below 1, so truncating 4.999 times it gives 0 to 4, one of the five palette
    // entries.
    color = static_cast<int>(4.999 * r[9]);
    const double s = 0.8 + 0.5 * r[10];
    // One draw picks the shape: 55% rectangles, 20% discs, 17% thin rounded strips and 8% stars.
    if (r[11] < 0.55) {
        path.addRect(QRectF(-4 * s, -2.25 * s, 8 * s, 4.5 * s));
    } else if (r[11] < 0.75) {
        path.addEllipse(QRectF(-2.5 * s, -2.5 * s, 5 * s, 5 * s));
    } else if (r[11] < 0.92) {
        path.addRoundedRect(QRectF(-1.2 * s, -5.5 * s, 2.4 * s, 11 * s), 1.2 * s, 1.2 * s);
    } else {
        const double outer = 4.5 * s;
        for (int point = 0; point < 8; ++point) {
            // Eight corners 45 degrees apart, starting at the top, alternate between the full
            // radius and 0.32 of it, which makes a star with four points.
            const double a = (-90 + 45 * point) * std::numbers::pi / 180;
            const double radius = point % 2 == 0 ? outer : 0.32 * outer;
            const QPointF at(radius * std::cos(a), radius * std::sin(a));
            if (point == 0) path.moveTo(at);
            else path.lineTo(at);
        }
        path.closeSubpath();
    }
}

std::array<QColor, 5> Confetti::colors(bool dark)
{
    if (dark) return {srgb(149, 105, 254), srgb(196, 107, 200), srgb(254, 132, 61), srgb(241, 238, 248), srgb(255, 200, 97)};
    return {srgb(127, 60, 242), srgb(176, 75, 181), srgb(235, 98, 2), srgb(90, 79, 207), srgb(224, 161, 0)};
}

QPointF Confetti::position(const ConfettiPiece& piece, const QPointF& start, double age)
{
    // The throw dies away as e^(-age / drag), so it carries a piece less than drag times its
    // speed: 0.42 * 700 = 294 pt, however long it lives. The fall starts from rest and approaches
    // fallSpeed. The sway grows over the first second, so at age 0 the piece sits exactly on its
    // start point.
    const double k = std::exp(-age / drag);
    const double x = start.x() + drag * piece.velocity.x() * (1 - k) +
                     std::min(age, 1.0) * piece.sway * std::sin(3.1 * age + piece.phase);
    const double y = start.y() + drag * piece.velocity.y() * (1 - k) + fallSpeed * (age - drag * (1 - k));
    return {x, y};
}

double Confetti::opacity(const ConfettiPiece& piece, double age)
{
    // The two ramps are multiplied: with a life of 2 s, age 1.7 gives 1 * 0.5 = 0.5. Before the
    // throw or after the life the product is negative and becomes 0.
    return std::max(0.0, std::min(age / 0.06, 1.0) * std::min((piece.life - age) / 0.6, 1.0));
}

double Confetti::tumble(const ConfettiPiece& piece, double age)
{
    const double c = std::cos(piece.phase + age * piece.flipRate);
    // Jumping over the values near zero keeps an edge-on piece visible as a sliver; the change of
    // sign flips it.
    return c >= 0 ? std::max(c, 0.15) : std::min(c, -0.15);
}

int Confetti::piecesInFlight() const
{
    if (pieces < 1 || !(t > 0)) return 0;
    int flying = 0;
    for (int i = 0; i < pieces; ++i) {
        const ConfettiPiece piece(i, pieces);
        const double age = t - piece.delay;
        if (age > 0 && age < piece.life) ++flying;
    }
    return flying;
}

void Confetti::paint(QPainter& painter, const QSizeF& size) const
{
    // The negated comparison also turns away a NaN clock.
    if (pieces < 1 || !(t > 0) || !std::isfinite(t)) return;
    const auto palette = colors(dark);
    painter.save();
    painter.setClipRect(QRectF(QPointF(0, 0), size));
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    for (int i = 0; i < pieces; ++i) {
        const ConfettiPiece piece(i, pieces);
        const double age = t - piece.delay;
        if (!(age > 0 && age < piece.life)) continue;
        QPointF start = origin;
        // Corner pieces ignore origin and start on the bottom edge, 3% of the width in from their
        // side.
        if (piece.emitter == ConfettiPiece::Emitter::left) start = QPointF(0.03 * size.width(), size.height());
        if (piece.emitter == ConfettiPiece::Emitter::right) start = QPointF(0.97 * size.width(), size.height());
        const QPointF at = position(piece, start, age);
        painter.save();
        painter.setOpacity(opacity(piece, age));
        painter.translate(at);
        // The order matters: move to the place, turn, then squash along the piece's own x axis.
        // The path is centred on the origin, so it turns about its middle.
        painter.rotate((piece.phase + age * piece.spinRate) * 180 / std::numbers::pi);
        painter.scale(tumble(piece, age), 1);
        painter.setBrush(palette[std::size_t(piece.color % 5)]);
        painter.drawPath(piece.path);
        painter.restore();
    }
    painter.restore();
}

double PrizeRibbon::width() const
{
    // Measured on the capitals in the tracked font, as paint() draws them. The numbers must change
    // together with the offsets there: 20 pt, the 15 pt logo, 7 pt, then the text.
    const QFontMetricsF metrics(ribbonFont());
    return 15 + 7 + metrics.horizontalAdvance(LanguageLook::capitals(text)) + 40;
}

QPainterPath PrizeRibbon::shape(const QRectF& rect)
{
    // Below 42 pt of width the notch gets shallower, so both cuts together take at most a third of
    // the ribbon.
    const double d = std::min(rect.width() / 6, 7.0);
    QPainterPath path;
    path.moveTo(rect.left(), rect.top());
    path.lineTo(rect.right(), rect.top());
    path.lineTo(rect.right() - d, rect.center().y());
    path.lineTo(rect.right(), rect.bottom());
    path.lineTo(rect.left(), rect.bottom());
    path.lineTo(rect.left() + d, rect.center().y());
    path.closeSubpath();
    return path;
}

void PrizeRibbon::paint(QPainter& painter, const QPointF& topLeft) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF rect(topLeft, QSizeF(width(), height));
    const QPainterPath band = shape(rect);

    // A soft violet shadow 4 pt below: the band blurred by stacking faint copies.
    painter.save();
    painter.setPen(Qt::NoPen);
    // The widest copy comes first and the smaller ones land on it. The outer rim gets one layer of
    // 0.06 alpha, the middle all five, about 0.27 together.
    for (int ring = 5; ring >= 1; --ring) {
        const double grow = ring * 2.0;
        painter.setBrush(srgb(149, 105, 254, 0.3 / 5));
        painter.drawRoundedRect(rect.translated(0, 4).adjusted(-grow, -grow / 2, grow, grow / 2), grow, grow);
    }
    painter.restore();

    const auto brand = Brand::colors();
    QLinearGradient fill(rect.topLeft(), rect.topRight());
    fill.setColorAt(0, brand[0]);
    fill.setColorAt(0.5, brand[1]);
    fill.setColorAt(1, brand[2]);
    painter.fillPath(band, fill);

    if (shine) {
        painter.save();
        painter.setClipPath(band);
        // For a 200 pt ribbon the glint's left edge runs from -46 at shine 0 to 246 at shine 1, so
        // the sweep begins and ends outside the band.
        const double left = rect.left() + *shine * (rect.width() + 92) - 46;
        QLinearGradient glint(QPointF(left, 0), QPointF(left + 46, 0));
        glint.setColorAt(0, QColor(255, 255, 255, 0));
        glint.setColorAt(0.5, QColor(255, 255, 255, int(0.55 * 255)));
        glint.setColorAt(1, QColor(255, 255, 255, 0));
        const QPointF middle(left + 23, rect.center().y());
        // Turns the glint about its own middle. The 10 pt added above and below keep its slanted
        // ends outside the band, and the clip trims the rest.
        painter.translate(middle);
        painter.rotate(18);
        painter.translate(-middle);
        painter.fillRect(QRectF(left, rect.top() - 10, 46, rect.height() + 20), glint);
        painter.restore();
    }

    QPainterPath logo = FalconLogo::fittedPath(QRectF(rect.left() + 20, rect.center().y() - 5, 15, 10));
    logo.setFillRule(Qt::OddEvenFill);
    painter.fillPath(logo, ink());
    const QFont font = ribbonFont();
    const QFontMetricsF metrics(font);
    painter.setFont(font);
    painter.setPen(ink());
    painter.drawText(QPointF(rect.left() + 20 + 15 + 7, rect.center().y() + (metrics.ascent() - metrics.descent()) / 2),
                     LanguageLook::capitals(text));
    painter.restore();
}

} // namespace Pelloran
