/*
 * Draws a scan result as a globe of particles, with an optional percentage readout in the middle
 * and a bubble for the particle under the pointer. setResult() stores the data and
 * followAnimation() decides whether the frame timer runs; the drawing itself happens in
 * paintEvent(), through the static paintFrame() that the share cards use as well. What carries
 * over from frame to frame sits in a GlobeMotion, including the projected points that the hover
 * lookup reads after the globe is painted. Globes and the last readout picture are kept in
 * unguarded statics shared by all views, so painting belongs on one thread.
 */
#include "Pelloran/views/scanviews/ScanGlobeView.h"

#include "Pelloran/views/kit/ShownDrawing.h"
#include "Pelloran/views/share/ScanShareCard.h"
#include "DriveKit/text/HealthText.h"
#include "DriveKit/text/LocalFormat.h"
#include "Pelloran/rules/catalog/PelloranText.h"
#include "Pelloran/views/globe/GlobeFrames.h"
#include "Pelloran/views/globe/GlobePainter.h"
#include "Pelloran/views/kit/PaintedText.h"
#include "Pelloran/views/kit/Fonts.h"
#include "Pelloran/views/kit/Palette.h"
#include "Pelloran/views/kit/ReducedMotion.h"
#include "Pelloran/rules/scan/ScanWording.h"
#include "Pelloran/views/window/RenderRun.h"
#include "Pelloran/views/window/WindowOnScreen.h"

#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtGui/QRadialGradient>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <memory>

namespace Pelloran {

namespace {

using PaintedText::qs;
using State = DriveKit::ScanMap::State;

// Returns a reference into `result`, or to one shared empty map when it has none, so callers need
// no null check. The reference is good only while `result` lives; don't pass a temporary and keep
// it.
const DriveKit::ScanMap& mapOf(const DriveKit::SurfaceScan::Result& result)
{
    static const DriveKit::ScanMap empty(0, DriveKit::ScanMap::defaultRegions);
    return result.map ? *result.map : empty;
}

// Keeps a byte count within the signed 64-bit range, so it cannot turn negative if read as signed.
// Smaller values pass unchanged.
std::uint64_t capped(std::uint64_t bytes)
{
    return std::min<std::uint64_t>(bytes, static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()));
}

// The readout: how far the scan got over the kind of scan, on a soft patch
// of the window's colour, centred on a canvas of `size`.
void drawReadout(QPainter& painter, QSizeF size, const QString& figure, const QString& caption, ColorScheme scheme)
{
    const Palette palette(scheme);
    const QFont figureFont = Fonts::system(44, FontWeight::ultraLight);
    const QFont captionFont = PaintedText::captionFont();
    const QFontMetricsF figureMetrics(figureFont);
    const QFontMetricsF captionMetrics(captionFont);
    const double contentHeight = figureMetrics.height() + 4 + captionMetrics.height();
    const QPointF centre(size.width() / 2, size.height() / 2);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The patch is even out to radius 20 (20 / 80 of the gradient) and then fades to nothing at
    // 80. Beyond that the last, transparent stop goes on, so the corners of the filled square
    // don't show.
    QRadialGradient patch(centre, 80);
    patch.setColorAt(0, withOpacity(palette.window, 0.85));
    patch.setColorAt(20.0 / 80, withOpacity(palette.window, 0.85));
    patch.setColorAt(1, withOpacity(palette.window, 0));
    painter.fillRect(QRectF(centre.x() - 80, centre.y() - 80, 160, 160), patch);
    const double top = centre.y() - contentHeight / 2;
    painter.setFont(figureFont);
    painter.setPen(palette.ink);
    // Measured with the same tabular figures that drawTabular paints; another width would put the
    // number off centre.
    const double figureWidth = Fonts::tabularWidth(figureFont, figure);
    Fonts::drawTabular(painter, QPointF(centre.x() - figureWidth / 2, top + figureMetrics.ascent()), figure);
    painter.setFont(captionFont);
    painter.setPen(palette.ink3);
    painter.drawText(QRectF(0, top + figureMetrics.height() + 4, size.width(), captionMetrics.height()), Qt::AlignHCenter,
                     caption);
    painter.restore();
}

// The readout changes only with its figure: between changes each frame lays
// the picture drawn last over the globe, where drawing its soft patch again
// would hand the patch's rows to the drawing engine's helper threads.
// Main thread only.
void paintCachedReadout(QPainter& painter, QSizeF size, const QString& figure, const QString& caption, ColorScheme scheme)
{
    const QTransform device = painter.deviceTransform();
    const double scale = device.m11();
    // The stored picture suits one positive scale, equal both ways. A rotated or sheared painter,
    // or one scaled 2 across and 1 down, gets the readout drawn directly. Writing `!(scale > 0)`
    // turns away NaN too.
    if (device.type() > QTransform::TxScale || !(scale > 0) || !qFuzzyCompare(device.m22(), scale)) {
        drawReadout(painter, size, figure, caption, scheme);
        return;
    }
    struct Picture {
        QString figure;
        QString caption;
        ColorScheme scheme = ColorScheme::light;
        QSizeF size;
        double scale = 0;
        QImage image;
    };
    // A single slot for all views: two globes showing different figures replace each other's
    // picture at each paint, which costs time but stays correct, since everything the drawing
    // depends on is compared below.
    static Picture shown;
    // The band the patch and the lines lie in.
    const QRectF band(0, size.height() / 2 - 80, size.width(), 160);
    if (shown.image.isNull() || shown.figure != figure || shown.caption != caption || shown.scheme != scheme ||
        shown.size != size || shown.scale != scale) {
        // Sized in device pixels and rounded up: a view of 330 by 330 at scale 2 has a band from y
        // 85 to 245 and an image of 660 by 320. The lower bound of 1 keeps an empty view from
        // making a null image.
        shown = Picture{figure, caption, scheme, size, scale,
                        QImage(QSize(std::max(1, static_cast<int>(std::ceil(band.width() * scale))),
                                     std::max(1, static_cast<int>(std::ceil(band.height() * scale)))),
                               QImage::Format_ARGB32_Premultiplied)};
        // With the ratio set, the picture is drawn and later placed in logical units, while its
        // pixels match the screen's.
        shown.image.setDevicePixelRatio(scale);
        shown.image.fill(Qt::transparent);
        ShownDrawing::Canvas picture(&shown.image);
        // drawReadout() centres on the full canvas; the shift brings that centre into the strip,
        // in the example from y 165 to 80.
        picture.translate(0, -band.top());
        drawReadout(picture, size, figure, caption, scheme);
    }
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false); // a plain copy of its pixels
    painter.drawImage(band.topLeft(), shown.image);
    painter.restore();
}

} // namespace

// Builds the globe for a particle count on first use and keeps it until the program ends. The
// unique_ptr keeps the returned reference valid as the map grows. The fixed seed goes into each
// globe, and the count is clamped to 0 to 1,048,576 before it is narrowed to int.
const ScanGlobe& ScanGlobeView::globe(std::int64_t count)
{
    static std::map<std::int64_t, std::unique_ptr<ScanGlobe>> globes;
    auto& slot = globes[count];
    if (!slot) slot = std::make_unique<ScanGlobe>(static_cast<int>(std::clamp<std::int64_t>(count, 0, 1 << 20)), ScanGlobe::seed);
    return *slot;
}

// Reads count from zero, so the number done is also the index of the next one: after 10 reads the
// head is in the region of read 10. A scan that has stopped or has no reads left has no head.
std::optional<std::int64_t> ScanGlobeView::head(const DriveKit::SurfaceScan::Result& result, bool running)
{
    if (!running || result.readsDone >= result.readsPlanned) return std::nullopt;
    return mapOf(result).regionOfRead(result.readsDone);
}

std::string ScanGlobeView::regionText(std::uint64_t from, std::uint64_t to)
{
    return formatted("%@ \u2013 %@", {DriveKit::HealthText::bytes(capped(from)), DriveKit::HealthText::bytes(capped(to))});
}

std::string ScanGlobeView::findingText(State state, std::int64_t mbps)
{
    switch (state) {
    case State::notRead: return text("Not read yet");
    case State::fine: return ScanWording::speedText(mbps);
    case State::slow: return formattedFigure("A slow read \u00b7 %@ MB/s", {DriveKit::LocalFormat::count(mbps)});
    case State::unreadable: return text("Couldn't be read");
    }
    // Reached only by a value outside the four states.
    return text("Not read yet");
}

std::string ScanGlobeView::glowText(std::int64_t slow, std::int64_t unreadable)
{
    return formatted("Slow: %@ \u00b7 Unreadable: %@",
                     {DriveKit::LocalFormat::count(slow), DriveKit::LocalFormat::count(unreadable)});
}

// Looks at points within 10 pixels (100 is the distance squared) and takes the lowest score, where
// a greater depth makes up for some distance. A point 6 away at depth 1 scores 36 - 40 = -4 and
// beats one 3 away at depth 0, which scores 9. On a tie the earlier point stays; with none in
// reach the result is empty.
std::optional<std::size_t> ScanGlobeView::nearestParticle(QPointF pointer, const std::vector<ScanGlobe::Projected>& points)
{
    std::optional<std::size_t> best;
    double bestScore = 0;
    for (std::size_t j = 0; j < points.size(); ++j) {
        const double dx = points[j].x - pointer.x();
        const double dy = points[j].y - pointer.y();
        const double d2 = dx * dx + dy * dy;
        if (d2 > 100) continue;
        const double score = d2 - 40 * points[j].depth;
        if (!best || score < bestScore) {
            best = j;
            bestScore = score;
        }
    }
    return best;
}

// `index` is a particle's place in motion.projected and is used directly as a region number, so
// the two must keep the same order. A region in a glow is described by the whole glow; one that no
// glow lists falls through to its own range and finding.
std::pair<std::string, std::string> ScanGlobeView::tooltipLines(const DriveKit::SurfaceScan::Result& result,
                                                                const GlobeMotion& motion, std::size_t index)
{
    const auto& map = mapOf(result);
    const std::uint64_t total = result.totalBytes();
    const auto i = static_cast<std::int64_t>(index);
    if (motion.inGlow.count(i) > 0) {
        for (const auto& glow : motion.glows) {
            const auto& members = glow.item.members;
            if (std::find(members.begin(), members.end(), i) == members.end()) continue;
            const auto unreadable = std::count_if(members.begin(), members.end(),
                                                  [&](std::int64_t m) { return map.state(m) == State::unreadable; });
            // The range runs from the start of the glow's first region to the end of its last.
            // Members that are not unreadable count as slow: 5 members with 2 unreadable give 3
            // slow.
            return {regionText(map.byteRange(glow.item.first, total).lower, map.byteRange(glow.item.last, total).upper),
                    glowText(static_cast<std::int64_t>(members.size()) - unreadable, unreadable)};
        }
    }
    const auto range = map.byteRange(i, total);
    return {regionText(range.lower, range.upper), findingText(map.state(i), map.speed(i))};
}

std::string ScanGlobeView::accessibilityText(const DriveKit::SurfaceScan::Result& result)
{
    return formatted("Surface scan map: %@ read, slow reads: %@, unreadable: %@",
                     {DriveKit::LocalFormat::percent(result.percentDone()), DriveKit::LocalFormat::count(result.slowReads),
                      DriveKit::LocalFormat::count(result.unreadableCount())});
}

ScanGlobeView::ScanGlobeView(DriveKit::SurfaceScan::Result result, bool running, bool readout, ColorScheme scheme,
                             QWidget* parent)
    : QWidget(parent), result_(std::move(result)), running_(running), readout_(readout), scheme_(scheme)
{
    setObjectName("scanGlobe");
    // Without tracking, Qt sends move events only while a button is held, and hovering would show
    // no bubble.
    setMouseTracking(true);
    setAccessibleName(qs(accessibilityText(result_)));
    clock_.start();
    timer_.setInterval(1000 / 30);
    connect(&timer_, &QTimer::timeout, this, [this] {
        // Checked before each frame, so the timer stops itself once the window is off the screen
        // or motion is reduced. The update after it then paints a still frame. showEvent() and
        // setResult() can start the timer again.
        followAnimation();
        update();
    });
}

double ScanGlobeView::nowSeconds() const { return static_cast<double>(clock_.nsecsElapsed()) / 1e9; }

bool ScanGlobeView::animates() const
{
    return running_ && isVisible() && windowOnScreen(*this) && !reducesMotion() && !RenderRun::active();
}

// Acts only on a change. Starting a QTimer that already runs restarts its interval, so results
// arriving faster than the frames would keep putting the next frame off.
void ScanGlobeView::followAnimation()
{
    const bool animate = animates();
    if (animate && !timer_.isActive()) timer_.start();
    if (!animate && timer_.isActive()) timer_.stop();
}

void ScanGlobeView::setResult(DriveKit::SurfaceScan::Result result, bool running)
{
    result_ = std::move(result);
    running_ = running;
    setAccessibleName(qs(accessibilityText(result_)));
    // While the globe animates, its next frame (at most 1/30 s away) shows
    // the new result: drawing one more now would only add frames.
    const bool animating = timer_.isActive();
    followAnimation();
    // An update is needed if no timer was running before or none runs now. The second case is the
    // end of a scan: followAnimation() has just stopped the timer, and no later tick would show
    // the final result.
    if (!animating || !timer_.isActive()) update();
}

void ScanGlobeView::setColorScheme(ColorScheme scheme)
{
    scheme_ = scheme;
    update();
}

void ScanGlobeView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    followAnimation();
}

void ScanGlobeView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    timer_.stop();
}

// Only notes the position. The particle is looked up in paintEvent(), against the points of the
// frame just drawn.
void ScanGlobeView::mouseMoveEvent(QMouseEvent* event)
{
    hover_ = event->position();
    update();
}

void ScanGlobeView::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    hover_.reset();
    update();
}

// Registers a still picture: time 0, not running, readout on, dark colours. Each call makes its
// own GlobeMotion, so a card neither disturbs nor copies the orbit of a view on screen.
void ScanGlobeView::drawOnShareCards()
{
    ScanShareCard::setPicture([](QPainter& painter, const QRectF& square, const SavedScan& saved) {
        GlobeMotion motion(1);
        painter.save();
        painter.translate(square.topLeft());
        paintFrame(painter, square.size(), 0, saved.result, false, false, true, ColorScheme::dark, motion);
        painter.restore();
    });
}

void ScanGlobeView::paintFrame(QPainter& painter, QSizeF size, double time, const DriveKit::SurfaceScan::Result& result,
                               bool running, bool animating, bool readout, ColorScheme scheme, GlobeMotion& motion)
{
    const auto& map = mapOf(result);
    // A new scan drawn by the same globe: its reads done went backwards.
    if (result.readsDone < motion.readsSeen) motion.resetOrbit();
    // Must follow the comparison above; set before it, the two numbers would be equal and a new
    // scan would keep the old orbit.
    motion.readsSeen = result.readsDone;
    const GlobePainter globePainter(globe(map.count()), map, head(result, running), GlobeColors::forScheme(scheme), animating);
    globePainter.draw(painter, motion, size, time);
    if (readout) paintReadout(painter, size, result, scheme);
}

void ScanGlobeView::paintReadout(QPainter& painter, QSizeF size, const DriveKit::SurfaceScan::Result& result,
                                 ColorScheme scheme)
{
    paintCachedReadout(painter, size, qs(DriveKit::LocalFormat::percent(result.percentDone())),
                       PaintedText::caption(ScanWording::modeTitle(result.mode)), scheme);
}

// A drawing set here takes the place of the globe; an empty one brings the globe back.
void ScanGlobeView::setDrawing(Drawing drawing)
{
    drawing_ = std::move(drawing);
    update();
}

void ScanGlobeView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // This way ends before the hover code, so a custom drawing gets the readout but no bubble.
    if (drawing_) {
        drawing_(painter, QSizeF(width(), height()));
        if (readout_) paintReadout(painter, QSizeF(width(), height()), result_, scheme_);
        return;
    }
    const bool animating = animates();
    // While the globe stands still it is painted at the time of its last animated frame, so a
    // repaint doesn't move it. clock_ runs on meanwhile, and the next animated frame takes the
    // current time.
    double time = motion_.frozenAt;
    if (animating) {
        time = nowSeconds();
        motion_.frozenAt = time;
        GlobeFrames::painted(GlobeFrames::Globe::scan);
    }
    paintFrame(painter, QSizeF(width(), height()), time, result_, running_, animating, readout_, scheme_, motion_);
    if (!hover_) return;
    const auto index = nearestParticle(*hover_, motion_.projected);
    if (!index) return;

    // The bubble beside the pointer, kept inside the view.
    const auto [first, second] = tooltipLines(result_, motion_, *index);
    const QSizeF bubble = tooltipSize(first, second);
    // Puts the bubble 14 past the pointer, or 14 before it if it would cross the far edge: in a
    // width of 330, a bubble of 120 at pointer 300 would end at 434, so it starts at 166. If
    // neither side has room it starts at 0, as does a bubble larger than the view.
    const auto place = [](double p, double b, double extent) {
        double at = p + 14;
        if (at + b > extent) at = p - 14 - b;
        if (!(at >= 0)) at = 0;
        return std::min(at, std::max(extent - b, 0.0));
    };
    paintTooltip(painter, QPointF(place(hover_->x(), bubble.width(), width()), place(hover_->y(), bubble.height(), height())),
                 first, second, scheme_);
}

// The 20 is a margin of 10 on either side, and the 14 is 7 above and 7 below, with 2 between the
// lines. paintTooltip() draws with the same fonts and offsets; change both together or the text
// leaves its box.
QSizeF ScanGlobeView::tooltipSize(const std::string& place, const std::string& finding)
{
    const QFontMetricsF firstMetrics(PaintedText::captionFont());
    const QFontMetricsF secondMetrics(Fonts::system(12, FontWeight::regular));
    return QSizeF(std::max(firstMetrics.horizontalAdvance(PaintedText::caption(place)),
                           secondMetrics.horizontalAdvance(qs(finding))) +
                      20,
                  firstMetrics.height() + 2 + secondMetrics.height() + 14);
}

void ScanGlobeView::paintTooltip(QPainter& painter, QPointF at, const std::string& place, const std::string& finding,
                                 ColorScheme scheme)
{
    const Palette palette(scheme);
    const QFont firstFont = PaintedText::captionFont();
    const QFont secondFont = Fonts::system(12, FontWeight::regular);
    const QFontMetricsF firstMetrics(firstFont);
    const QFontMetricsF secondMetrics(secondFont);
    const QRectF box(at, tooltipSize(place, finding));
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    // Moved in by half a pixel, so that the 1-wide outline, centred on the path, stays inside the
    // box.
    shape.addRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 9, 9);
    painter.fillPath(shape, withOpacity(palette.raised, 0.96));
    painter.setPen(QPen(palette.hairline, 1));
    painter.drawPath(shape);
    painter.setFont(firstFont);
    painter.setPen(palette.ink3);
    painter.drawText(QPointF(box.left() + 10, box.top() + 7 + firstMetrics.ascent()), PaintedText::caption(place));
    painter.setFont(secondFont);
    painter.setPen(palette.ink);
    // The text is placed by its baseline, hence the second ascent on top of the first line's full
    // height.
    painter.drawText(QPointF(box.left() + 10, box.top() + 7 + firstMetrics.height() + 2 + secondMetrics.ascent()),
                     qs(finding));
    painter.restore();
}

} // namespace Pelloran
