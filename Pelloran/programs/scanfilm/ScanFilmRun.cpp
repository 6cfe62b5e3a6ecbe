/*
 * Plays a simulated drive scan frame by frame and turns it into pictures. run() makes the folders,
 * calls renderFrame() in rising frame order and ends with finish(), which writes what depends on
 * the whole film. Within a frame, simulate() feeds reads to tally_, a small throwaway draw moves
 * motion_ on, recordFrame() notes the outcome, and renderTake() draws the selected takes from that
 * same state. Because tally_ and motion_ carry over between frames, frames cannot be skipped or
 * reordered. The constructor fixes the fly-in and fly-out paths from the plan's seeds, so later
 * drawing depends on time alone for them.
 */
#include "Pelloran/programs/scanfilm/ScanFilmRun.h"

#include "Pelloran/views/kit/FalconOutline.h"
#include "Pelloran/programs/scanfilm/ScanFilmPanel.h"
#include "Pelloran/programs/scanfilm/ScanFilmRunInternal.h"
#include "Pelloran/views/scanviews/ScanDemo.h"
#include "Support/Numbers.h"

#include <QtGui/QLinearGradient>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Pelloran {

namespace {

using DriveKit::ScanMap;
using State = ScanMap::State;
using ScanFilmRunParts::transparentImage;

constexpr double pi = std::numbers::pi;

QColor colorOf(std::uint32_t rgb, double opacity = 1) { return globeColor(rgb, std::clamp(opacity, 0.0, 1.0)); }

void glow(QPainter& painter, std::uint32_t rgb, QPointF at, double radius, double opacity)
{
    // Written as !(x > 0) so that a NaN radius or opacity is turned away together with zero and
    // negative values.
    if (!(radius > 0) || !(opacity > 0)) return;
    painter.setOpacity(std::min(opacity, 1.0));
    painter.drawImage(QRectF(at.x() - radius, at.y() - radius, 2 * radius, 2 * radius), glowSprite(rgb));
    // Goes back to 1, not to the earlier value, so a caller's own painter opacity does not outlast
    // a glow.
    painter.setOpacity(1);
}

void dot(QPainter& painter, std::uint32_t rgb, QPointF at, double side, double opacity)
{
    if (!(side > 0) || !(opacity > 0)) return;
    painter.fillRect(QRectF(at.x() - side / 2, at.y() - side / 2, side, side), colorOf(rgb, opacity));
}

// The painter's glows add up like light on the dark background; dots and trails never do.
void beginGlows(QPainter& painter, const GlobeColors& colors)
{
    // The caller must match this save with painter.restore(); without it the adding mode would
    // leak into the dots and trails drawn next.
    painter.save();
    if (colors.dark) painter.setCompositionMode(QPainter::CompositionMode_Plus);
}

} // namespace

// The later initialisers read plan_, since the parameter has been moved from by then. That works
// because plan_ is declared before the members built from it.
ScanFilmRun::ScanFilmRun(ScanFilmPlan plan, std::filesystem::path folder, std::vector<ScanFilmArguments::UsageSample> usage,
                         std::optional<QImage> icon, std::optional<std::set<std::string>> only,
                         std::optional<ScanFilmArguments::FrameRange> frames)
    : plan_(std::move(plan)), folder_(std::move(folder)), usage_(std::move(usage)), icon_(std::move(icon)),
      only_(std::move(only)), frames_(frames), clock_(plan_.clock, plan_.frames, plan_.fps), schedule_(plan_.scan),
      globe_(static_cast<int>(regions), ScanGlobe::seed), motion_(plan_.seed),
      colors_(GlobeColors::forScheme(plan_.dark ? ColorScheme::dark : ColorScheme::light)),
      tally_(DriveKit::SurfaceScan::Mode::full, totalBlocks, blockSize, readsPlanned, regions)
{
    const auto points = static_cast<std::int64_t>(globe_.points().size());
    if (plan_.flyIn) {
        flyIn_ = ScanFilmFlight::flyIn(points, plan_.flyIn->seed, plan_.flyIn->start, plan_.flyIn->end, plan_.flyIn->bend);
    }
    if (plan_.flyOut) {
        const auto& out = *plan_.flyOut;
        FlyOut flyOut;
        // The outline is sampled with a seed of its own, one above the seed of the shuffle and the
        // flight times. Sampling can give fewer targets than there are globe points, hence the
        // smaller of the two counts below.
        flyOut.targets = logoPoints(points, out.seed + 1);
        const auto n = std::min<std::int64_t>(static_cast<std::int64_t>(flyOut.targets.size()), points);
        for (std::int64_t i = 0; i < n; ++i) flyOut.order.push_back(i);
        SplitMix64 rng(out.seed);
        // A Fisher-Yates shuffle: step i swaps in one of the places i to n - 1, and the last place
        // needs no step. Globe point i flies to targets[order[i]], so neighbours on the globe
        // scatter over the logo.
        for (std::int64_t i = 0; i + 1 < n; ++i) {
            const auto j = i + static_cast<std::int64_t>(rng.next(static_cast<std::uint64_t>(n - i)));
            if (i != j) std::swap(flyOut.order[static_cast<std::size_t>(i)], flyOut.order[static_cast<std::size_t>(j)]);
        }
        for (const std::int64_t k : flyOut.order) {
            const QPointF p = flyOut.targets[static_cast<std::size_t>(k)];
            // The three numbers are drawn for each flight in this fixed order. Drawing them in
            // another order, or skipping one, would change the film that a seed gives.
            const double r1 = rng.halfOpen(0, 1);
            const double r2 = rng.halfOpen(0, 1);
            const double r3 = rng.halfOpen(0, 1);
            // Landing sweeps from the logo's bottom left to its top right. At speed 1 and without
            // jitter, corner (0, 1) has a = 0.08 and lands 38.3 frames after clipStart, the middle
            // has a = 0.48 and lands after 68.7, and corner (1, 0) has a = 0.88 and lands after
            // 97.5. The arc cosine makes the sweep fastest halfway.
            const double a = ((p.x() + (1 - p.y())) * 0.5 + 0.1) / 1.25;
            const double u = a >= 0 ? std::acos(1 - 2 * std::min(a, 1.0)) : 0;
            // arrive and depart count frames here and become seconds when stored. The jitter is up
            // to 5 frames either way whatever the speed, while the flight itself takes 44 to 78
            // frames divided by the speed.
            const double arrive = plan_.fps * out.clipStart + (u * 100 / pi + 20) / out.speed + (r1 - 0.5) * 10;
            const double depart = arrive - (r2 * 34 + 44) / out.speed;
            flyOut.flights.push_back(ScanFilmFlight{depart / plan_.fps, arrive / plan_.fps, (r3 - 0.5) * 0.6});
        }
        flyOut_ = std::move(flyOut);
    }
}

// No set of names means that all takes are included, while an empty set includes none.
bool ScanFilmRun::includes(const ScanFilmPlan::Take& take) const { return !only_ || only_->count(take.name) > 0; }

bool ScanFilmRun::selects(const ScanFilmPlan::Take& take, std::int64_t frame) const
{
    if (frames_ && !frames_->contains(frame)) return false;
    if (!includes(take)) return false;
    // The end is exclusive and steps count from the take's own start: from 10, to 20, step 3
    // selects frames 10, 13, 16 and 19. The step divides, so it must not be zero.
    return take.from <= frame && frame < take.to && (frame - take.from) % take.step == 0;
}

Support::Result<std::int64_t, std::string> ScanFilmRun::run()
{
    std::error_code error;
    std::filesystem::create_directories(folder_, error);
    if (error) return Support::failure("cannot create " + folder_.string() + ": " + error.message());
    for (const auto& take : plan_.takes) {
        if (!includes(take)) continue;
        std::filesystem::create_directories(folder_ / take.name, error);
        if (error) return Support::failure("cannot create " + (folder_ / take.name).string() + ": " + error.message());
    }
    info_.reserve(static_cast<std::size_t>(plan_.frames));
    // All frames are played even when only some takes or frames are wanted, because each builds on
    // the reads and the motion before it. The selection only decides which take pictures are drawn
    // and written.
    for (std::int64_t frame = 0; frame < plan_.frames; ++frame) renderFrame(frame);
    return finish();
}

// Records the reads from readsRecorded_ up to, but not including, upTo. With 100 recorded and upTo
// 103 it adds reads 100, 101 and 102; an upTo already reached adds none, so a read is never
// counted twice.
void ScanFilmRun::simulate(std::int64_t upTo)
{
    for (std::int64_t k = readsRecorded_; k < upTo; ++k) {
        const auto read = ScanDemo::simulatedRead(k);
        const double seconds = ScanDemo::readSeconds(read);
        // A readable read delivers 1024 blocks of 512 bytes, 524,288 bytes in all; an unreadable
        // one is passed on as no byte count, not as zero.
        const std::optional<std::int64_t> bytes =
            read.unreadable ? std::nullopt : std::optional<std::int64_t>(blocksPerRead * blockSize);
        (void)tally_.record(k, static_cast<std::uint64_t>(k * blocksPerRead), bytes, seconds);
        simulated_ += seconds;
        readsRecorded_ = k + 1;
    }
    // The tally is given the summed time of the simulated reads, not the time spent drawing, so
    // the result does not depend on how fast the film is made.
    tally_.elapsed(simulated_);
}

void ScanFilmRun::renderFrame(std::int64_t frame)
{
    // Two times are in use: t is the frame's place in the film in seconds and drives the schedule,
    // calm spells and flights, while c comes from clock_ and drives the globe's motion.
    const double t = static_cast<double>(frame) / plan_.fps;
    const double c = clock_.time(frame);
    const double share = schedule_.share(t);
    // Rounded down and capped at the planned reads: a share of 0.5 gives 488,386 of 976,773, and a
    // share of 1 gives them all.
    simulate(std::min(static_cast<std::int64_t>(std::floor(share * static_cast<double>(readsPlanned))), readsPlanned));
    const auto& result = tally_.result();
    const bool started = !schedule_.keys().empty() && schedule_.keys().front().t <= t;
    const ScanMap map = result.map ? *result.map : ScanMap(readsPlanned, regions);
    std::optional<std::int64_t> head;
    // The head marks the region of the next read to come. It is absent before the scan's first key
    // and after the last read, when there is no next read.
    if (started && result.readsDone < result.readsPlanned) head = map.regionOfRead(result.readsDone);
    const bool animates = !(result.readsPlanned >= 1 && result.readsDone >= result.readsPlanned && !plan_.turnsWhenDone);
    const GlobePainter painter(globe_, map, head, colors_, animates);

    // During calm no bolt is due. The first frame after calm makes one due at once, as nextBolt
    // would otherwise stay at infinity.
    const bool calm = plan_.isCalm(t);
    if (calm) motion_.nextBolt = std::numeric_limits<double>::infinity();
    else if (wasCalm_) motion_.nextBolt = c;
    wasCalm_ = calm;
    // Comes after the calm rule so that a planned strike wins even in a calm spell; the next calm
    // frame sets nextBolt back to infinity.
    if (plan_.strikesInFrame(frame) >= 1) motion_.nextBolt = c;

    std::set<std::int64_t> previous;
    // Taken before the draw below, which can add places to the orbit; recordFrame() reports the
    // keys missing from this set as newly thrown.
    for (const auto& [key, slot] : motion_.orbit.places) previous.insert(key);

    // The warm-up draw advances the motion for this frame (bolts, throws,
    // projected points) at a twentieth of the size; the picture is dropped.
    {
        const double warmScale = 0.05;
        QImage warm = transparentImage(QSizeF(plan_.size, plan_.size), warmScale);
        QPainter warmPainter(&warm);
        warmPainter.scale(warmScale, warmScale);
        // Only the painter is scaled, while the globe is given its full size. The projected points
        // therefore come out in the plan's units, as recordFrame() and the flights need them.
        painter.draw(warmPainter, motion_, QSizeF(plan_.size, plan_.size), c);
    }
    recordFrame(frame, c, map, head, started, previous);
    for (const auto& take : plan_.takes) {
        if (selects(take, frame)) renderTake(take, frame, painter, t, c);
    }
    // The menu-bar panel, once per percent of the plan's panel range.
    if (plan_.panel && plan_.panel->size() == 2 && (*plan_.panel)[0] <= frame && frame < (*plan_.panel)[1] && started) {
        // The last record is this frame's own, because recordFrame() has just added it.
        const std::int64_t pct = info_.back().pct;
        // The first frame to show a percentage supplies its picture. The number is marked as done
        // before drawing, so a null picture is not tried again at a later frame.
        if (panels_.insert(pct).second) {
            const QImage image = scanFilmPanel(result, plan_.dark, 3);
            if (!image.isNull()) write(image, std::string(ScanFilmPlan::panelFolder) + "/" + std::to_string(pct) + ".png");
        }
    }
}

void ScanFilmRun::write(const QImage& image, const std::string& file)
{
    writer_.write(image, QString::fromStdString((folder_ / file).string()));
}

void ScanFilmRun::renderTake(const ScanFilmPlan::Take& take, std::int64_t frame, const GlobePainter& painter, double t,
                             double c)
{
    char number[32];
    // Pads to at least four digits: frame 7 becomes 0007, and frame 12345 keeps its five.
    std::snprintf(number, sizeof number, "%04lld", static_cast<long long>(frame));
    const std::string file = take.name + "/" + number + ".png";
    QImage image;
    std::optional<std::vector<double>> globeFrame;
    if (take.kind == ScanFilmPlan::Take::Kind::card) {
        std::vector<double> frameRect;
        image = cardImage(painter, c, frame, take, frameRect);
        if (!frameRect.empty()) globeFrame = frameRect;
    } else {
        const auto [width, height] = plan_.canvasOf(take);
        const QPointF center = take.center ? QPointF((*take.center)[0], (*take.center)[1]) : QPointF(width / 2, height / 2);
        // The origin is where the globe's square starts on the canvas, in points. A globe of size
        // 800 centred at 500 starts at 100; a globe larger than its canvas gets a negative origin.
        const QPointF origin = center - QPointF(plan_.size / 2, plan_.size / 2);
        image = transparentImage(QSizeF(width, height), take.scale);
        if (!image.isNull()) {
            QPainter canvas(&image);
            canvas.setRenderHint(QPainter::Antialiasing);
            // Scaling comes before translating so that the origin is scaled too: at scale 2 an
            // origin of 100 points lies 200 pixels in.
            canvas.scale(take.scale, take.scale);
            canvas.translate(origin);
            drawGlobeTake(canvas, take, t, QSizeF(width, height), origin, painter, c);
        }
    }
    if (image.isNull()) return;
    write(image, file);
    // Only the first picture a take writes is measured, for finish() to put beside the take; a
    // card whose globe was not visible in it has no globe rectangle.
    if (firstPictureSizes_.count(take.name) == 0) {
        firstPictureSizes_[take.name] =
            FirstPictureSize{{image.width(), image.height()},
                             take.kind == ScanFilmPlan::Take::Kind::card ? globeFrame : std::nullopt};
    }
}

void ScanFilmRun::drawGlobeTake(QPainter& painter, const ScanFilmPlan::Take& take, double t, QSizeF canvas,
                                QPointF origin, const GlobePainter& globePainter, double c)
{
    const double size = plan_.size;
    const double s = size * 0.5 * 0.0105;
    const auto& projected = motion_.projected;

    // Fly-in: every point flies from near the canvas edge to its place.
    if (take.flyIn && flyIn_ && plan_.flyIn && t < plan_.flyIn->end + 0.5) {
        const auto n = std::min({flyIn_->flights.size(), flyIn_->starts.size(), projected.size()});
        const double base = colors_.dark ? 0.14 : 0.12;
        for (std::size_t i = 0; i < n; ++i) {
            const auto& flight = flyIn_->flights[i];
            // Starts are fractions of the canvas, but the painter has already been moved to the
            // globe's origin, which is taken off again here. With an origin of 100, the canvas's
            // left edge is at -100.
            const QPointF start(flyIn_->starts[i].x() * canvas.width() - origin.x(),
                                flyIn_->starts[i].y() * canvas.height() - origin.y());
            const auto& q = projected[i];
            const QPointF target(q.x, q.y);
            const double e = flight.progress(t);
            if (e <= 0) {
                // A waiting point twinkles: w swings between 0 and 1 at one of seven rates,
                // shifted by its index so that the points do not blink together. Only the
                // brightest part of the swing, above 0.7, adds a glow.
                const double w = std::sin(t * static_cast<double>((i % 7) + 2) + static_cast<double>(i)) * 0.5 + 0.5;
                dot(painter, colors_.violet, start, w * 0.8 + 1.2, w * 0.38 + 0.32);
                if (w > 0.7) {
                    beginGlows(painter, colors_);
                    glow(painter, w > 0.92 ? colors_.hi : colors_.violet, start, 1.4 * s, (w - 0.7) * 2.6);
                    painter.restore();
                }
            } else if (e < 1) {
                const QPointF headAt = flight.point(start, target, e);
                // The tail is the same path 0.07 of progress earlier, held at the start for a
                // flight that has just begun.
                const QPointF tail = flight.point(start, target, std::max(e - 0.07, 0.0));
                QLinearGradient trail(tail, headAt);
                trail.setColorAt(0, colorOf(colors_.hi, 0));
                trail.setColorAt(1, colorOf(colors_.hi, std::sin(e * pi) * 0.55));
                painter.setPen(QPen(QBrush(trail), 0.9));
                painter.drawLine(tail, headAt);
                beginGlows(painter, colors_);
                glow(painter, e > 0.8 ? colors_.hi : colors_.violet, headAt, s * ((1 - e) * 1.2 + 1.5),
                     std::sin(e * pi) * 0.5 + 0.4);
                painter.restore();
                dot(painter, colors_.violet, headAt, q.depth * 1.1 * e + 0.7, e * 0.3 + 0.2);
            } else {
                // Opacity goes in twelve steps of depth. Depth 0.5 is level 6 and gives 0.14 + 6.5
                // * 0.34 / 12 = 0.32 on dark; depth 1 would be level 12 and is held at 11.
                const int level = std::clamp(static_cast<int>(q.depth * 12), 0, 11);
                dot(painter, colors_.violet, target, q.depth * 1.1 + 0.7, base + (level + 0.5) * 0.34 / 12);
                if (t - flight.arrive < 0.45) {
                    beginGlows(painter, colors_);
                    // The glow decays from 0.9 to about 0.015 by 0.45 s, so ending it there leaves
                    // no visible jump.
                    glow(painter, colors_.hi, target, 2.4 * s, std::exp((t - flight.arrive) / -0.11) * 0.9);
                    painter.restore();
                }
            }
        }
        return;
    }

    // Fly-out: the points leave the globe in a wave and land in the logo.
    if (take.flyOut && flyOut_ && plan_.flyOut && !flyOut_->flights.empty()) {
        const auto falcon = plan_.flyOut->falcons.find(take.name);
        double earliest = std::numeric_limits<double>::infinity();
        for (const auto& flight : flyOut_->flights) earliest = std::min(earliest, flight.depart);
        // Until the first point departs, or when the plan gives this take no logo of three
        // numbers, the ordinary globe at the end of the method is drawn instead.
        if (falcon != plan_.flyOut->falcons.end() && falcon->second.size() == 3 && t >= earliest) {
            const QRectF bounds = falconOutline().boundingRect();
            const double w = falcon->second[2];
            const double h = w * bounds.height() / bounds.width();
            // The three numbers are the logo's centre and width on the canvas; the height follows
            // from the outline's proportions, so the logo is not stretched.
            const QRectF logo(falcon->second[0] - origin.x() - w / 2, falcon->second[1] - origin.y() - h / 2, w, h);
            const auto& map = globePainter.map();
            const auto n = std::min(flyOut_->flights.size(), projected.size());
            // How a point looks on the globe: dust before its region is read, else its finding's colour.
            const auto look = [&](std::size_t i) {
                const State state = map.state(static_cast<std::int64_t>(i));
                if (state == State::notRead) return std::pair<std::uint32_t, bool>{colors_.violet, true};
                if (state == State::slow) return std::pair<std::uint32_t, bool>{colors_.ember, false};
                if (state == State::unreadable) return std::pair<std::uint32_t, bool>{colors_.red, false};
                const double grade = globePainter.grade(static_cast<std::int64_t>(i));
                return std::pair<std::uint32_t, bool>{grade > 0.5 ? colors_.hi : colors_.violet, false};
            };
            // The ring's links and counts fade out as the first sixth of the points leaves.
            std::size_t departed = 0;
            for (std::size_t i = 0; i < n; ++i) departed += flyOut_->flights[i].depart <= t ? 1 : 0;
            // With 2048 points, 171 departures leave a fade of 0.499 and 342 bring it to 0.
            const double fade = std::max(0.0, 1 - 6.0 * static_cast<double>(departed) / std::max<double>(static_cast<double>(n), 1));
            const QPointF centre(size / 2, size / 2);
            // Unread points still waiting lie under the links.
            for (std::size_t i = 0; i < n; ++i) {
                if (look(i).second && flyOut_->flights[i].progress(t) <= 0) {
                    dot(painter, colors_.violet, QPointF(projected[i].x, projected[i].y), 2 * s * projected[i].depth + 0.6, 0.3);
                }
            }
            if (fade > 0) globePainter.drawLinkArcs(painter, motion_, centre, size / 2, fade);
            for (std::size_t i = 0; i < n; ++i) {
                const auto& flight = flyOut_->flights[i];
                const QPointF p(projected[i].x, projected[i].y);
                const double e = flight.progress(t);
                const auto [rgb, unread] = look(i);
                if (e <= 0) {
                    // A read point waiting to leave glows in its colour (unread ones are drawn above).
                    if (!unread) {
                        beginGlows(painter, colors_);
                        glow(painter, rgb, p, 3 * s, 0.35 + 0.5 * projected[i].depth);
                        painter.restore();
                    }
                    continue;
                }
                const QPointF u = flyOut_->targets[static_cast<std::size_t>(flyOut_->order[i])];
                const std::uint32_t ramp = logoColor(u.x(), u.y());
                const QPointF q(logo.left() + u.x() * logo.width(), logo.top() + u.y() * logo.height());
                // Frames since landing, negative while still in flight. For 22 frames a landed
                // point flashes, widest at frame 5 and half as opaque at frame 11; after that it
                // is no longer drawn.
                const double a = plan_.fps * (t - flight.arrive);
                const QPointF headAt = flight.point(p, q, e);
                if (a > 22) {
                    continue;
                }
                if (a > 0) {
                    beginGlows(painter, colors_);
                    glow(painter, colors_.hi, headAt, 1.3 * s * (std::sin(std::min(a / 10, 1.0) * pi) * 0.8 + 1),
                         std::max(1 - a / 22, 0.0));
                    painter.restore();
                    continue;
                }
                // The tail is where the point was two and a half frames ago, so fast stretches of
                // the flight draw longer streaks.
                const QPointF tail = flight.point(p, q, flight.progress(t - 2.5 / plan_.fps));
                painter.setPen(QPen(colorOf(ramp, (1 - 0.6 * e) * 0.55), 1.1 * s));
                painter.drawLine(tail, headAt);
                // The head leaves in the point's globe colour, takes the colour of its place in
                // the logo from 0.35 of the way, and turns to the highlight colour after 0.85,
                // leading into the landing flash.
                const std::uint32_t headColor = e < 0.35 ? (unread ? colors_.violet : rgb) : e <= 0.85 ? ramp : colors_.hi;
                beginGlows(painter, colors_);
                glow(painter, headColor, headAt, s * ((1 - e) * 0.6 + 1.2), std::min(0.6 * e + 0.45, 1.0));
                painter.restore();
            }
            if (fade > 0) {
                globePainter.drawCounts(painter, motion_, QSizeF(size, size), centre, GlobePainter::scale(size / 2), fade);
            }
            return;
        }
    }

    globePainter.draw(painter, motion_, QSizeF(size, size), c);
}

std::vector<QPointF> ScanFilmRun::logoPoints(std::int64_t count, std::uint64_t seed)
{
    std::vector<QPointF> points;
    if (count < 1) return points;
    QPainterPath outline = falconOutline();
    outline.setFillRule(Qt::OddEvenFill);
    const QRectF bounds = outline.boundingRect();
    SplitMix64 rng(seed);
    // Points are drawn evenly over the bounding box and kept when inside the outline. The cap,
    // 122,880 tries for 2048 points, ends the loop even for an outline that holds hardly any
    // point, so callers must go by the returned size.
    const std::int64_t tries = 60 * count;
    for (std::int64_t drawn = 0; static_cast<std::int64_t>(points.size()) < count && drawn < tries; ++drawn) {
        const double x = bounds.left() + rng.halfOpen(0, 1) * bounds.width();
        const double y = bounds.top() + rng.halfOpen(0, 1) * bounds.height();
        if (outline.contains(QPointF(x, y))) {
            // Each axis is divided by its own extent, so the outline's proportions are lost here
            // and come back when the caller scales to a logo of the same shape.
            points.emplace_back((x - bounds.left()) / bounds.width(), (y - bounds.top()) / bounds.height());
        }
    }
    return points;
}

std::uint32_t ScanFilmRun::logoColor(double x, double y)
{
    const double m = (x + y) / 2;
    // The point (0.3, 0.5) has m = 0.4, which rounds to 3/8 and gives pos 0.75. Three quarters of
    // the way from the first stop to the second is (184, 107, 214). Sums beyond the unit square
    // are held at the ramp's ends.
    const double q = Support::Numbers::roundHalfAwayFromZero(std::min(m, 1.0) * 8) / 8;
    const double pos = m >= 0 ? 2 * q : 0;
    static constexpr int stops[3][3] = {{149, 105, 254}, {196, 107, 200}, {254, 132, 61}};
    const int* a = pos < 1 ? stops[0] : stops[1];
    const int* b = pos < 1 ? stops[1] : stops[2];
    const double f = pos < 1 ? pos : pos - 1;
    std::uint32_t rgb = 0;
    for (int channel = 0; channel < 3; ++channel) {
        const double value = Support::Numbers::roundHalfAwayFromZero(a[channel] + f * (b[channel] - a[channel]));
        rgb = (rgb << 8) | static_cast<std::uint32_t>(std::clamp(value, 0.0, 255.0));
    }
    return rgb;
}

} // namespace Pelloran
