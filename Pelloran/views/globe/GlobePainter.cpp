/*
 * Draws one frame of the scan globe from a map of region states and a motion state that outlives
 * the painter. The constructor works out what depends on the map alone: the problem items, their
 * links and the reference speed. draw then calls advance, which projects the regions, moves
 * problem regions out to the ring and fills the flights and glows, and the drawing methods read
 * those results, so advance has to come first. Layers go from dust up through links, particles,
 * glows and counts to the head and the bolts. Time comes in as t, in seconds, and a globe that
 * does not animate skips flights, swaying and bolts.
 */
#include "Pelloran/views/globe/GlobePainter.h"

#include "Pelloran/views/globe/DustLayer.h"
#include "Pelloran/views/kit/Fonts.h"
#include "Support/Locale.h"
#include "Support/NumberText.h"

#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace Pelloran {

namespace {

using State = DriveKit::ScanMap::State;

constexpr double flightSeconds = 1.4;
constexpr double ringWobble = 2.24; // 3.2 × 0.7

// Returns what is left of a flight: 1 until it starts, 0 once 1.4 s have passed. Callers cube it
// for a soft landing: after 0.7 s it is 0.5, and 1 - 0.125 puts the particle 87.5 % of the way.
double eased(double t, double since)
{
    const double k = (t - since) / flightSeconds;
    return k >= 0 ? 1 - std::min(k, 1.0) : 1.0;
}

// Leaves its opacity set on the painter, which is why the callers put it back to 1 when they are
// done.
void drawSprite(QPainter& painter, const QImage& sprite, QPointF at, double radius, double opacity)
{
    if (radius <= 0 || opacity <= 0) return;
    painter.setOpacity(std::min(opacity, 1.0));
    painter.drawImage(QRectF(at.x() - radius, at.y() - radius, 2 * radius, 2 * radius), sprite);
}

} // namespace

GlobePainter::GlobePainter(const ScanGlobe& globe, DriveKit::ScanMap map, std::optional<std::int64_t> head,
                           GlobeColors colors, bool animates)
    : globe_(globe), map_(std::move(map)), head_(head), colors_(colors), animates_(animates)
{
    // The parameter was moved from above, so everything here reads map_.
    items_ = ScanOrbitItems::items(ScanOrbitItems::problems(map_), map_.count());
    links_ = ScanOrbitItems::links(items_, map_.count());
    for (const auto& item : items_) {
        // One unreadable member marks the whole item, under the key of its first region, which
        // drawLinkArcs looks up. Unlike a glow's own flag, this does not wait for the region to
        // arrive.
        const bool unreadable = std::any_of(item.members.begin(), item.members.end(),
                                            [&](std::int64_t m) { return map_.state(m) == State::unreadable; });
        if (unreadable) unreadableItems_.insert(item.first);
    }
    reference_ = ScanOrbitItems::referenceSpeed(map_);
}

// The unit for sprite sizes: a radius of 200 gives 2.1, and below about 76 the floor of 0.8 keeps
// the sprites visible.
double GlobePainter::scale(double radius) { return std::max(0.0105 * radius, 0.8); }

// Grows with the square root of the regions that have landed. At scale 1 a slow glow has a base of
// 6.9 and reaches about 12.7 with 5 landed; the cap of three times the base takes hold from 24 on.
double GlobePainter::glowRadius(double scale, bool unreadable, std::int64_t landed)
{
    const double base = scale * (unreadable ? 7 : 6) * 1.15;
    return std::min(base * (1 + 0.42 * std::sqrt(static_cast<double>(std::max<std::int64_t>(landed - 1, 0)))), 3 * base);
}

double GlobePainter::grade(std::int64_t region) const
{
    const auto speed = map_.speed(region);
    // Without a reference or a measured speed the grade is 0, which also keeps the division from a
    // zero divisor.
    if (reference_ < 1 || speed < 1) return 0;
    // Half the reference speed or less grades 0, the full reference 1; 80 % of it gives 0.6.
    return std::clamp(2 * (static_cast<double>(speed) / static_cast<double>(reference_) - 0.5), 0.0, 1.0);
}

void GlobePainter::advance(GlobeMotion& motion, QPointF c, double radius, double t) const
{
    const double angle = animates_ ? 0.6 + 0.04 * t : 0.6;
    globe_.project(angle, c.x(), c.y(), 0.76 * radius, motion.projected);
    auto& projected = motion.projected;
    const auto& wobble = globe_.wobble();
    if (animates_) {
        for (std::size_t i = 0; i < projected.size() && i < wobble.size(); ++i) {
            // The sway grows with depth: 1.2 at depth 0, 3.2 at depth 1.
            const double a = 2 * projected[i].depth + 1.2;
            projected[i].x += a * std::sin(wobble[i][0] + t * wobble[i][2]);
            projected[i].y += a * std::cos(wobble[i][1] + t * wobble[i][3]);
        }
    }
    // The first frame passes no throw time, so problems that were there when the globe opened are
    // told apart from those found later.
    const std::optional<double> thrown = motion.opened && animates_ ? std::optional<double>(t) : std::nullopt;
    motion.flights.clear();
    motion.glows.clear();
    motion.inGlow.clear();
    const auto count = static_cast<std::int64_t>(projected.size());
    const auto screenAngle = [&](std::int64_t i) {
        return std::atan2(projected[static_cast<std::size_t>(i)].y - c.y(), projected[static_cast<std::size_t>(i)].x - c.x());
    };
    // Ring places sway by the same phases and speeds as the region's point on the globe, at a
    // fixed size that does not depend on depth.
    const auto wobbled = [&](QPointF at, std::int64_t i) {
        if (!animates_ || i >= static_cast<std::int64_t>(wobble.size())) return at;
        const auto& w = wobble[static_cast<std::size_t>(i)];
        return at + QPointF(ringWobble * std::sin(w[0] + t * w[2]), ringWobble * std::cos(w[1] + t * w[3]));
    };

    for (const auto& item : items_) {
        const std::int64_t first = item.first;
        std::vector<std::int64_t> usable;
        for (const auto m : item.members) {
            // Members without a projected point are left out, since the code below indexes by
            // them. They still count towards the five that make an item merge.
            if (m < count) usable.push_back(m);
        }
        const bool merges = item.members.size() >= 5;
        // The first region is placed ahead of the merge and of the other members, which name it
        // when the item merges. All places are asked for before the loop below moves the points,
        // because screenAngle reads them.
        if (first < count) motion.orbit.place(first, screenAngle(first), thrown, std::nullopt);
        if (merges) motion.orbit.merge(first, usable, thrown);
        for (const auto m : usable) {
            if (m == first) continue;
            motion.orbit.place(m, screenAngle(m), thrown, merges ? std::optional<std::int64_t>(first) : std::nullopt);
        }
        std::optional<QPointF> position;
        if (merges) {
            // If the first region has no place, position stays empty: the item gets no glow this
            // frame and its members head for their own places.
            if (const auto slot = motion.orbit.places.find(first); slot != motion.orbit.places.end()) {
                const auto& s = slot->second;
                position = wobbled(c + QPointF(std::cos(s.angle), std::sin(s.angle)) * (radius * s.share), first);
            }
        }
        std::optional<double> mergedAt;
        if (const auto found = motion.orbit.merged.find(first); found != motion.orbit.merged.end()) mergedAt = found->second;
        const double mergeEase = mergedAt ? eased(t, *mergedAt) : 1.0;

        std::int64_t landed = 0;
        bool unreadable = false;
        for (const auto m : usable) {
            const auto slot = motion.orbit.places.find(m);
            if (slot == motion.orbit.places.end()) continue;
            const auto& s = slot->second;
            auto& point = projected[static_cast<std::size_t>(m)];
            const QPointF g(point.x, point.y);
            const QPointF target = wobbled(c + QPointF(std::cos(s.angle), std::sin(s.angle)) * (radius * s.share), m);
            // A still globe keeps p at 1, so its problem regions stand at their destination at
            // once.
            double p = 1;
            if (animates_) {
                const double e = eased(t, s.thrownAt);
                p = 1 - e * e * e;
            }
            QPointF at = g + (target - g) * p;
            bool arrived = false;
            if (position && mergedAt) {
                // A region thrown when the item had already merged, or at that moment, flies
                // straight from the globe to the glow.
                if (*mergedAt <= s.thrownAt) {
                    at = g + (*position - g) * p;
                    arrived = p >= 1;
                } else {
                    // A region thrown before the merge finishes its own flight and is drawn from
                    // there to the glow over another 1.4 s. The first region's place is the glow's
                    // own position, so it counts as arrived without waiting for that slide.
                    const double q = animates_ ? 1 - mergeEase * mergeEase * mergeEase : 1.0;
                    at += (*position - at) * q;
                    arrived = p >= 1 && (q >= 1 || m == first);
                }
            }
            if (arrived) {
                ++landed;
                // drawParticles skips these regions, as the shared glow stands for them.
                motion.inGlow.insert(m);
                if (map_.state(m) == State::unreadable) unreadable = true;
            }
            // Keeps the point on the globe before it is overwritten below, because the trail in
            // drawLinks starts from it.
            if (p < 1) motion.flights[m] = GlobeMotion::Flight{g, p};
            point.x = at.x();
            point.y = at.y();
            // In the ring the depth is at least 1, so a landed region does not shrink or fade as
            // the globe turns its point to the back.
            point.depth = std::max(point.depth, p);
        }
        // Added even with nothing landed yet; drawGlows and drawCounts check the number
        // themselves.
        if (position) motion.glows.push_back(GlobeGlow{item, *position, landed, unreadable});
    }
    motion.opened = true;
}

// Draws the regions not yet read as tiny squares, leaving out the one under the head, which has a
// sprite of its own.
void GlobePainter::drawDust(QPainter& painter, const GlobeMotion& motion, QSizeF size) const
{
    const auto count = std::min<std::int64_t>(static_cast<std::int64_t>(motion.projected.size()), map_.count());
    // Depth is cut into 12 opacity levels: in the light scheme they run from about 0.13 to 0.45,
    // in the dark one 0.02 higher.
    const auto levelColour = [this](int level) {
        return globeColor(colors_.violet, (static_cast<double>(level) + 0.5) * 0.34 / 12 + (colors_.dark ? 0.14 : 0.12));
    };
    // Where the canvas maps to device pixels by a scale alone (every view,
    // and the render runs), the dust is laid into a layer of its own pixels.
    const QTransform device = painter.deviceTransform();
    const double scale = device.m11();
    if (device.type() <= QTransform::TxScale && scale > 0 && qFuzzyCompare(device.m22(), scale)) {
        // One buffer serves every call and begin clears it, so painting has to stay on a single
        // thread.
        static DustLayer layer;
        const QSize pixels(std::max(1, static_cast<int>(std::ceil(size.width() * scale))),
                           std::max(1, static_cast<int>(std::ceil(size.height() * scale))));
        layer.begin(pixels, scale);
        for (std::int64_t i = 0; i < count; ++i) {
            if (map_.state(i) != State::notRead || (head_ && *head_ == i)) continue;
            const auto& point = motion.projected[static_cast<std::size_t>(i)];
            // Depth 0.5 falls in level 6; depth 1 would give 12, which the clamp brings back to
            // 11.
            const int level = std::clamp(static_cast<int>(point.depth * 12), 0, 11);
            const double a = 1.1 * point.depth + 0.7;
            layer.addSquare(point.x - a / 2, point.y - a / 2, a, levelColour(level));
        }
        // A plain copy of its pixels (smoothing would take the drawing engine's slow, threaded path).
        painter.save();
        painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
        // The image carries the scale as its device pixel ratio, so it covers the canvas in points
        // while each of its pixels meets one device pixel.
        painter.drawImage(QPointF(0, 0), layer.image());
        painter.restore();
        return;
    }
    // Under any other transform the squares are gathered into one path per level, so there are at
    // most 12 fills however many regions are unread.
    std::array<QPainterPath, 12> levels;
    for (std::int64_t i = 0; i < count; ++i) {
        if (map_.state(i) != State::notRead || (head_ && *head_ == i)) continue;
        const auto& point = motion.projected[static_cast<std::size_t>(i)];
        const int level = std::clamp(static_cast<int>(point.depth * 12), 0, 11);
        const double a = 1.1 * point.depth + 0.7;
        levels[static_cast<std::size_t>(level)].addRect(QRectF(point.x - a / 2, point.y - a / 2, a, a));
    }
    painter.setPen(Qt::NoPen);
    for (std::size_t level = 0; level < levels.size(); ++level) {
        if (levels[level].isEmpty()) continue;
        painter.fillPath(levels[level], levelColour(static_cast<int>(level)));
    }
}

void GlobePainter::drawLinks(QPainter& painter, const GlobeMotion& motion, QPointF c, double radius) const
{
    drawLinkArcs(painter, motion, c, radius);
    for (const auto& [m, flight] : motion.flights) {
        if (m >= static_cast<std::int64_t>(motion.projected.size())) continue;
        const auto& point = motion.projected[static_cast<std::size_t>(m)];
        const QPointF p(point.x, point.y);
        // The trail covers the leading 55 % of the way flown so far, clear at its tail and
        // strongest at the particle; it fades out as the flight nears its end.
        const QPointF tail = flight.from + (p - flight.from) * 0.45;
        const auto colour = map_.state(m) == State::unreadable ? colors_.red : colors_.ember;
        QLinearGradient gradient(tail, p);
        gradient.setColorAt(0, globeColor(colour, 0));
        gradient.setColorAt(1, globeColor(colour, (1 - flight.progress) * 0.75));
        QPen pen(QBrush(gradient), 2);
        painter.setPen(pen);
        painter.drawLine(tail, p);
    }
}

void GlobePainter::drawLinkArcs(QPainter& painter, const GlobeMotion& motion, QPointF c, double radius,
                                double strength) const
{
    QPen dashed;
    dashed.setWidthF(1);
    dashed.setCapStyle(Qt::FlatCap);
    dashed.setJoinStyle(Qt::MiterJoin);
    dashed.setDashPattern({3, 4});
    for (const auto& [a, b] : links_) {
        const auto slotA = motion.orbit.places.find(a);
        const auto slotB = motion.orbit.places.find(b);
        if (slotA == motion.orbit.places.end() || slotB == motion.orbit.places.end()) continue;
        // An arc waits until both its ends have finished their flights.
        if (motion.flights.count(a) > 0 || motion.flights.count(b) > 0) continue;
        const double from = slotA->second.angle;
        // Sine and cosine wrap the difference to the shorter way round: from 3.0 to -3.0 it is
        // about +0.28, not -6.0.
        const double delta = std::atan2(std::sin(slotB->second.angle - from), std::cos(slotB->second.angle - from));
        // The two ends can stand at different distances from the centre, so the arc runs at their
        // mean.
        const double r = radius * (slotA->second.share + slotB->second.share) / 2;
        const bool red = unreadableItems_.count(a) > 0 && unreadableItems_.count(b) > 0;
        dashed.setColor(globeColor(red ? colors_.red : colors_.ember, 0.55 * strength));
        painter.setPen(dashed);
        QPainterPath arc;
        // Starting on the arc's own first point keeps arcTo from adding a joining line.
        arc.moveTo(c + QPointF(std::cos(from), std::sin(from)) * r);
        // Qt counts angles in degrees, anticlockwise, with y up.
        arc.arcTo(QRectF(c.x() - r, c.y() - r, 2 * r, 2 * r), -from * 180 / M_PI, -delta * 180 / M_PI);
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(arc);
    }
}

void GlobePainter::drawParticles(QPainter& painter, const GlobeMotion& motion, double s, double t) const
{
    const QImage& hi = glowSprite(colors_.hi);
    const QImage& violet = glowSprite(colors_.violet);
    const QImage& ember = glowSprite(colors_.ember);
    const QImage& red = glowSprite(colors_.red);
    const auto count = std::min<std::int64_t>(static_cast<std::int64_t>(motion.projected.size()), map_.count());
    for (std::int64_t i = 0; i < count; ++i) {
        const auto state = map_.state(i);
        // Unread regions are already drawn as dust, and those in a glow by drawGlows.
        if (state == State::notRead || motion.inGlow.count(i) > 0) continue;
        const auto& point = motion.projected[static_cast<std::size_t>(i)];
        const double d = point.depth;
        // Breathes between 0.7 and 1; the index shifts the phase so that the regions do not pulse
        // together.
        const double w = animates_ ? 0.85 + 0.15 * std::sin(2.4 * t + static_cast<double>(i)) : 1.0;
        const QPointF at(point.x, point.y);
        switch (state) {
        case State::fine: {
            const double q = grade(i);
            double h = 0;
            if (animates_ && head_) {
                // The four regions behind the head trail off as an afterglow: h is 0.8 for the
                // nearest and 0.2 for the fourth.
                const auto behind = *head_ - i;
                if (behind >= 1 && behind <= 4) h = 1 - static_cast<double>(behind) / 5;
            }
            const double r = s * (1 + 1.5 * q) * (0.55 * d + 0.65) * (1 + 1.2 * h);
            // A grade above 0.75, that is more than 87.5 % of the reference speed, takes the
            // highlight sprite. At depth 1 and grade 1, away from the head, the radius is 3 s and
            // the opacity 0.9.
            drawSprite(painter, q > 0.75 ? hi : violet, at, r, std::min(1.0, (0.65 * d + 0.35) * (0.6 * q + 0.3 + 0.4 * h)));
            break;
        }
        case State::slow: drawSprite(painter, ember, at, 6 * s * (0.3 * d + 0.85) * w, 0.2 * d + 0.8); break;
        case State::unreadable: drawSprite(painter, red, at, 7 * s * (0.3 * d + 0.85) * w, 0.15 * d + 0.85); break;
        case State::notRead: break;
        }
    }
    painter.setOpacity(1);
}

void GlobePainter::drawGlows(QPainter& painter, const GlobeMotion& motion, double s, double t) const
{
    for (const auto& glow : motion.glows) {
        if (glow.landed < 1) continue;
        double r = glowRadius(s, glow.unreadable, glow.landed);
        // The same breathing as a single particle, with the phase of the item's first region.
        if (animates_) r *= 0.85 + 0.15 * std::sin(2.4 * t + static_cast<double>(glow.item.first));
        drawSprite(painter, glowSprite(glow.unreadable ? colors_.red : colors_.ember), glow.at, r, 1);
    }
    painter.setOpacity(1);
}

void GlobePainter::drawCounts(QPainter& painter, const GlobeMotion& motion, QSizeF size, QPointF c, double s,
                              double strength) const
{
    QFont font = Fonts::monospaced(10.5, FontWeight::semibold);
    painter.setFont(font);
    painter.setPen(colors_.dark ? QColor::fromRgbF(1, 1, 1, static_cast<float>(0.78 * strength))
                                : QColor::fromRgbF(0, 0, 0, static_cast<float>(0.62 * strength)));
    const QFontMetricsF metrics(font);
    // Bounds for a number's centre, with 14 kept free at the sides and 7 above and below.
    const QRectF inset(14, 7, size.width() - 28, size.height() - 14);
    for (const auto& glow : motion.glows) {
        if (glow.landed < 2) continue;
        // Taken without the breathing, so the number does not bob with its glow.
        const double radius = glowRadius(s, glow.unreadable, glow.landed);
        const double phi = std::atan2(glow.at.y() - c.y(), glow.at.x() - c.x());
        const double g = radius / 2 + 9;
        QPointF at = glow.at + QPointF(std::cos(phi), std::sin(phi)) * g;
        // Numbers stand on the outer side of the glow; where that would leave the bounds they move
        // to the inner side.
        if (!inset.contains(at)) at = glow.at - QPointF(std::cos(phi), std::sin(phi)) * g;
        // Shows the regions that have arrived, not the item's size, so the number climbs as they
        // land.
        const QString label = QString::fromStdString(Support::NumberText::integer(glow.landed, Support::Locale::current()));
        const double width = metrics.horizontalAdvance(label);
        painter.drawText(QRectF(at.x() - width / 2 - 2, at.y() - metrics.height() / 2, width + 4, metrics.height()),
                         Qt::AlignCenter, label);
    }
}

void GlobePainter::drawHead(QPainter& painter, const GlobeMotion& motion, double s, double t) const
{
    // The head can lie outside the projected points, in which case nothing is drawn.
    if (!head_ || *head_ < 0 || *head_ >= static_cast<std::int64_t>(motion.projected.size())) return;
    const auto& point = motion.projected[static_cast<std::size_t>(*head_)];
    // Pulses between 4 s and 6 s, about once a second.
    const double r = animates_ ? s * (5 + std::sin(6 * t)) : 5 * s;
    drawSprite(painter, glowSprite(colors_.hi), QPointF(point.x, point.y), r, 1);
    painter.setOpacity(1);
}

// Breaks a straight line into a jagged one by pushing the middle of each segment sideways, step
// after step; the two ends stay put. Five steps turn 2 points into 33 and take 31 random draws.
// Over a length of 100 the push is at most 20 at first, then 11, then about 6.
std::vector<QPointF> jaggedLine(int steps, SplitMix64& rng, QPointF from, QPointF to)
{
    std::vector<QPointF> points{from, to};
    double amplitude = std::hypot(to.x() - from.x(), to.y() - from.y()) * 0.2;
    for (int step = 0; step < steps; ++step) {
        std::vector<QPointF> next{points.front()};
        for (std::size_t i = 1; i < points.size(); ++i) {
            const QPointF p = points[i - 1];
            const QPointF q = points[i];
            double length = std::hypot(q.x() - p.x(), q.y() - p.y());
            // Keeps two coinciding points from dividing by zero.
            if (length <= 0.0001) length = 0.0001;
            const double offset = rng.closed(-amplitude, amplitude);
            const QPointF normal((p.y() - q.y()) / length, (q.x() - p.x()) / length);
            next.push_back((p + q) / 2 + normal * offset);
            next.push_back(q);
        }
        points = std::move(next);
        amplitude *= 0.55;
    }
    return points;
}

// Adds one bolt between two regions that were read normally and face the viewer, or none if no
// fitting pair turns up. The order of the random draws is part of the result: moving one changes
// the bolts that a given seed produces.
void GlobePainter::spawnBolt(GlobeMotion& motion, double radius, double t) const
{
    std::vector<std::int64_t> candidates;
    const auto count = std::min<std::int64_t>(map_.count(), static_cast<std::int64_t>(motion.projected.size()));
    for (std::int64_t i = 0; i < count; ++i) {
        if (map_.state(i) == State::fine && motion.projected[static_cast<std::size_t>(i)].depth > 0.4) candidates.push_back(i);
    }
    if (candidates.size() <= 2 || !head_) return;
    const double r = 0.76 * radius;
    auto& rng = motion.rng;
    const auto pick = [&] { return candidates[static_cast<std::size_t>(rng.next(candidates.size()))]; };
    const auto at = [&](std::int64_t i) {
        const auto& p = motion.projected[static_cast<std::size_t>(i)];
        return QPointF(p.x, p.y);
    };
    const std::uint64_t z = rng.next();
    // One random bit decides whether the bolt starts at the head or at a random candidate.
    const std::int64_t start = ((z >> 17) & 1) == 0 && *head_ < static_cast<std::int64_t>(motion.projected.size()) ? *head_ : pick();
    std::optional<std::int64_t> end;
    double distance = 0;
    // The tries are limited because there may be no partner at a suitable distance. With a radius
    // of 200, r is 152 and the ends must lie between about 46 and 167 apart.
    for (int attempt = 0; attempt < 30; ++attempt) {
        const auto candidate = pick();
        if (candidate == start) continue;
        const QPointF delta = at(candidate) - at(start);
        const double d = std::hypot(delta.x(), delta.y());
        if (d > 0.3 * r && d < 1.1 * r) {
            end = candidate;
            distance = d;
            break;
        }
    }
    if (!end) return;
    GlobeMotion::Bolt bolt;
    const QPointF a = at(start);
    const QPointF b = at(*end);
    bolt.paths.push_back(jaggedLine(5, rng, a, b));
    const auto branches = rng.next(3);
    const double theta = std::atan2(b.y() - a.y(), b.x() - a.x());
    for (std::uint64_t n = 0; n < branches; ++n) {
        // Taken anew for each branch, because the push_back below can move the paths in memory.
        const auto& trunk = bolt.paths.front();
        // The trunk has 33 points, so a branch leaves it at one of the points 2 to 30, clear of
        // both ends.
        const auto k = rng.next(trunk.size() - 4);
        const QPointF origin = trunk[static_cast<std::size_t>(k + 2)];
        const bool negative = ((rng.next() >> 17) & 1) == 0;
        // A branch turns off by roughly 29 to 69 degrees to either side and is 15 to 35 % of the
        // bolt's span long.
        const double spread = rng.closed(0.5, 1.2);
        const double length = distance * rng.closed(0.15, 0.35);
        const double direction = negative ? theta - spread : theta + spread;
        bolt.paths.push_back(
            jaggedLine(5, rng, origin, origin + QPointF(std::cos(direction), std::sin(direction)) * length));
    }
    bolt.life = rng.closed(0.26, 0.48);
    bolt.flicker = rng.halfOpen(0, 10);
    bolt.ends = {a, b};
    bolt.born = t;
    motion.bolts.push_back(std::move(bolt));
}

void GlobePainter::drawBolts(QPainter& painter, GlobeMotion& motion, double s, double radius, double t) const
{
    if (!animates_) {
        // Bolts left from an animated frame are dropped, so a still globe shows none.
        motion.bolts.clear();
        return;
    }
    if (head_ && motion.nextBolt <= t) {
        spawnBolt(motion, radius, t);
        const double u = motion.rng.halfOpen(0, 1);
        // About a quarter of the time the next attempt follows within 0.24 s, which makes bursts;
        // otherwise it waits 0.7 to 3.3 s. The time moves on even when spawnBolt found no pair, so
        // a failed search is not repeated every frame.
        motion.nextBolt = t + (u < 0.25 ? motion.rng.closed(0.12, 0.24) : motion.rng.closed(0.7, 3.3));
    }
    // Expired bolts go before the drawing, so age never exceeds life and the fade below stays at 0
    // or above.
    std::erase_if(motion.bolts, [t](const GlobeMotion::Bolt& bolt) { return t - bolt.born > bolt.life; });

    const QImage& sprite = glowSprite(colors_.hi);
    painter.setOpacity(1);
    for (const auto& bolt : motion.bolts) {
        const double age = t - bolt.born;
        // Full brightness for the first 0.05 s, then a flicker between 0.6 and 1 whose phase
        // differs from bolt to bolt.
        const double f = age < 0.05 ? 1.0 : 0.6 + 0.4 * std::abs(std::sin(age / 0.022 + bolt.flicker));
        const double a = (1 - age / bolt.life) * f;
        for (std::size_t p = 0; p < bolt.paths.size(); ++p) {
            const bool isTrunk = p == 0;
            QPolygonF line;
            for (const auto& point : bolt.paths[p]) line << point;
            // Each path is stroked twice: a wide, faint halo first, then the thin core on top of
            // it.
            QPen glow(globeColor(colors_.hi, a * 0.22), isTrunk ? 7 : 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
            painter.setPen(glow);
            painter.drawPolyline(line);
            const QColor core = colors_.dark ? QColor(255, 255, 255) : globeColor(colors_.violet);
            QColor coreAt = core;
            coreAt.setAlphaF(static_cast<float>(std::clamp(a * (isTrunk ? 0.95 : 0.7), 0.0, 1.0)));
            QPen stroke(coreAt, isTrunk ? 1.5 : 0.9, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
            painter.setPen(stroke);
            painter.drawPolyline(line);
        }
        for (const auto& end : bolt.ends) drawSprite(painter, sprite, end, 6 * s, a);
        // Without this the next bolt's strokes would be dimmed by the opacity the end sprites left
        // behind.
        painter.setOpacity(1);
    }
}

void GlobePainter::draw(QPainter& painter, GlobeMotion& motion, QSizeF size, double t) const
{
    const QPointF c(size.width() / 2, size.height() / 2);
    const double radius = std::min(size.width(), size.height()) / 2;
    const double s = scale(radius);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Everything drawn below reads the positions, flights and glows this call leaves in motion.
    advance(motion, c, radius, t);
    drawDust(painter, motion, size);
    drawLinks(painter, motion, c, radius);
    // The inner save keeps the additive mode to the sprites, so the numbers after them are drawn
    // in the ordinary mode.
    painter.save();
    // Glowing sprites add up on a dark background, as light does.
    if (colors_.dark) painter.setCompositionMode(QPainter::CompositionMode_Plus);
    drawParticles(painter, motion, s, t);
    drawGlows(painter, motion, s, t);
    painter.restore();
    // Globes with a radius under 100 go without numbers.
    if (radius >= 100) drawCounts(painter, motion, size, c, s);
    painter.save();
    if (colors_.dark) painter.setCompositionMode(QPainter::CompositionMode_Plus);
    drawHead(painter, motion, s, t);
    drawBolts(painter, motion, s, radius, t);
    painter.restore();
    painter.restore();
}

} // namespace Pelloran
