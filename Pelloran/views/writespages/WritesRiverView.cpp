/*
 * Draws the day's writes as stacked bands flowing towards the present, with drifting particles,
 * labels and a card under the pointer. A WritesRiverLayout, made again on each resize, holds the
 * geometry and also answers which band lies under a point, so painting, hovering and clicking
 * agree. A timer asks for repaints while animates() holds, and followAnimation() starts or stops
 * it. paintEvent() turns timer and clock into a time and gives it to paintFrame(), which draws
 * from its arguments and no member of the view. A click goes out through `select_`; the view
 * doesn't change its own selection.
 */
#include "Pelloran/views/writespages/WritesRiverView.h"

#include "Pelloran/rules/catalog/PelloranText.h"
#include "Pelloran/views/kit/Fonts.h"
#include "Pelloran/views/kit/Mirror.h"
#include "Pelloran/views/kit/Palette.h"
#include "Pelloran/views/kit/ReducedMotion.h"
#include "Pelloran/views/window/RenderRun.h"
#include "Pelloran/views/window/WindowOnScreen.h"
#include "Pelloran/views/writespages/WritesPageParts.h"

#include <QtGui/QFontMetricsF>
#include <QtGui/QGuiApplication>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtGui/QRadialGradient>

#include <algorithm>
#include <array>
#include <cmath>

namespace Pelloran {

using WritesPageParts::qs;

namespace {

// The number is the same for every river. Streams compete for these particles, so a busy day
// doesn't cost more to draw.
constexpr int particleCount = 520;
// A paused river shows the particles of this moment, the same each time.
constexpr double pausedTime = 7.5;

// Rounding down rather than towards zero keeps the result from 0 up to 1 for negative values too:
// -0.25 gives 0.75. The particles depend on this, since a sine is negative half of the time.
double fract(double value) { return value - std::floor(value); }

QRectF qRect(const RiverRect& rect) { return {rect.x, rect.y, rect.width, rect.height}; }

// The result points into `river` and is good for as long as that is. Null means the river has no
// stream of this kind.
const WritesRiver::Stream* streamOf(const WritesRiver& river, const WritesRiver::Kind& kind)
{
    for (const auto& stream : river.streams) {
        if (stream.kind == kind) return &stream;
    }
    return nullptr;
}

// Without a colour, the callers leave the band, particle or glow out.
std::optional<QColor> colorOf(const WritesRiverView::Input& input, const WritesRiver::Kind& kind)
{
    const auto found = input.colors.find(kind);
    if (found == input.colors.end()) return std::nullopt;
    return found->second;
}

} // namespace

WritesRiverView::WritesRiverView(Input input, ColorScheme scheme, std::function<void(const Kind&)> select, QWidget* parent)
    : QWidget(parent), input_(std::move(input)), scheme_(scheme), select_(std::move(select))
{
    // Time runs left to right in every language, a right-to-left one too.
    setLayoutDirection(Qt::LeftToRight);
    setObjectName("writesRiver");
    setAccessibleName(qs(text("Today’s writes by app")));
    // Without mouse tracking, move events would come just while a button is held, and hovering
    // wouldn't work.
    setMouseTracking(true);
    setFixedHeight(250);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // About 30 frames a second. The timer isn't started here, because the widget isn't visible
    // yet; showEvent() sees to that.
    timer_.setInterval(1000 / 30);
    connect(&timer_, &QTimer::timeout, this, [this] {
        // Less motion asked for meanwhile: the river stops on its next frame.
        followAnimation();
        // followAnimation() may just have stopped the timer, and has then asked for the last
        // repaint itself. With the window off screen the repaint is skipped but the timer runs on,
        // so the motion picks up again by itself.
        if (!timer_.isActive() || !windowOnScreen(*this)) return;
        update();
    });
    // The clock runs from here on without a restart, so a river that was hidden goes on from the
    // current time and not from its first frame.
    clock_.start();
}

RiverRect WritesRiverView::riverRect(double width, double height)
{
    // The margins leave room for the hour captions below, and for the glows and the word at the
    // right edge. A view of 600 by 250 gives a river 546 wide and 202 high. Below a width of 54
    // the result is 0 rather than negative.
    return {8, 22, std::max(width - 8 - 46, 0.0), std::max(height - 22 - 26, 0.0)};
}

bool WritesRiverView::animates() const
{
    // All four conditions must hold: shown, something to draw, no wish for less motion, and no
    // render run. None of them is remembered, so followAnimation() has to be called for a change
    // to take effect.
    return isVisible() && input_.river.total != 0 && !reducesMotion() && !RenderRun::active();
}

void WritesRiverView::followAnimation()
{
    // Acts just when the wish and the timer's state differ, so it may be called on every frame
    // without restarting the interval.
    const bool animate = animates();
    if (animate && !timer_.isActive()) timer_.start();
    if (!animate && timer_.isActive()) {
        timer_.stop();
        // The particles stand still where the paused river keeps them.
        update();
    }
}

void WritesRiverView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    followAnimation();
}

void WritesRiverView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    followAnimation();
}

void WritesRiverView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The layout depends on the river and the view's size. The river stays the same for the life
    // of the view, so a resize is what makes the layout out of date.
    layout_.emplace(input_.river, riverRect(width(), height()));
}

void WritesRiverView::mouseMoveEvent(QMouseEvent* event)
{
    // Kept in the widget's coordinates, which are those of the layout too, so it can be passed to
    // kind() as it is.
    hover_ = RiverPoint{event->position().x(), event->position().y()};
    update();
}

void WritesRiverView::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    hover_.reset();
    update();
}

void WritesRiverView::mousePressEvent(QMouseEvent* event)
{
    // Before the first resize or paint there is no layout to ask, and the press is ignored.
    // `select_` is called from within this handler, so the receiver must not delete the view
    // before it returns.
    if (event->button() != Qt::LeftButton || !layout_) return;
    // A click beside every band keeps the selection.
    if (const auto kind = layout_->kind({event->position().x(), event->position().y()}); kind && select_) select_(*kind);
}

void WritesRiverView::paintEvent(QPaintEvent*)
{
    // Covers a paint that comes before any resize event has made the layout.
    if (!layout_) layout_.emplace(input_.river, riverRect(width(), height()));
    QPainter painter(this);
    // Milliseconds become seconds while the timer runs. When it is stopped the fixed time makes
    // each repaint the same, so hovering over a paused river doesn't move its particles.
    const double t = timer_.isActive() ? static_cast<double>(clock_.elapsed()) / 1000.0 : pausedTime;
    paintFrame(painter, input_, *layout_, scheme_, t, hover_, QSizeF(size()));
}

// The order of the steps is the stacking order: hour lines, bands, particles, glows, the line for
// now, labels and last the card.
void WritesRiverView::paintFrame(QPainter& painter, const Input& input, const WritesRiverLayout& layout,
                                 ColorScheme scheme, double t, std::optional<RiverPoint> hover, QSizeF size)
{
    const Palette palette(scheme);
    const RiverRect& rect = layout.rect();
    const auto& river = input.river;
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QFont caption = Fonts::mono();

    // Hour lines every three hours, after the first shown slot.
    painter.setFont(caption);
    // Slots are ten minutes long, so 18 of them make three hours. The start is the next multiple
    // of 18 strictly after the first slot: 50 / 18 is 2, so lines begin at slot 54, which is nine
    // o'clock on a day of 24 hours. A first slot of 54 begins at 72, which keeps a caption off the
    // left edge.
    for (std::size_t j = 18 * (layout.first() / 18 + 1); j <= layout.last(); j += 18) {
        const double x = layout.x(j);
        painter.setPen(QPen(palette.hairline, 1));
        painter.drawLine(QPointF(x, rect.minY()), QPointF(x, rect.maxY()));
        painter.setPen(palette.ink3);
        painter.drawText(QRectF(x - 40, size.height() - 16, 80, 16), Qt::AlignCenter, qs(river.hourText(river.slotStart(j))));
    }

    std::optional<WritesRiver::Kind> focus;
    // The band under the pointer wins over the selection. With the pointer beside every band the
    // selection is in focus again.
    if (hover) focus = layout.kind(*hover);
    if (!focus) focus = input.selected;
    const bool dark = scheme == ColorScheme::dark;

    // The bands and their top edges.
    for (const auto& kind : layout.order()) {
        const auto* tops = layout.tops(kind);
        const auto* bottoms = layout.bottoms(kind);
        const auto color = colorOf(input, kind);
        // A band needs both edges and a colour. The test for emptiness matters as well, as an
        // empty outline has nothing to fill.
        if (!tops || !bottoms || tops->empty() || !color) continue;
        const bool focused = focus && *focus == kind;
        QPainterPath area;
        QPainterPath edge;
        for (std::size_t i = 0; i < tops->size(); ++i) {
            const QPointF point(layout.x(layout.first() + i), (*tops)[i]);
            if (i == 0) {
                area.moveTo(point);
                edge.moveTo(point);
            } else {
                area.lineTo(point);
                edge.lineTo(point);
            }
        }
        // The outline went left to right along the top and now returns right to left along the
        // bottom, so that closing it gives a band and not a crossed shape. The test comes before
        // the decrement: with three points the index runs 2, 1, 0 and the unsigned counter never
        // wraps inside the loop.
        for (std::size_t i = bottoms->size(); i-- > 0;) area.lineTo(layout.x(layout.first() + i), (*bottoms)[i]);
        area.closeSubpath();
        painter.fillPath(area, withOpacity(*color, focused ? 0.34 : (dark ? 0.17 : 0.2)));
        painter.strokePath(edge, QPen(withOpacity(*color, focused ? 0.7 : 0.35), 1));
    }

    // Particles, shared out by the square root of each stream's bytes.
    double weightSum = 0;
    std::vector<double> cumulative;
    for (const auto& stream : river.streams) {
        // The square root keeps small streams visible. Streams of 900 and 100 bytes weigh 30 and
        // 10 and get 390 and 130 particles; by plain bytes it would be 468 and 52.
        weightSum += std::sqrt(static_cast<double>(stream.total));
        cumulative.push_back(weightSum);
    }
    // Guards the divisions below, and the index of the last stream, which would wrap around on an
    // empty list.
    if (weightSum > 0) {
        for (int n = 0; n < particleCount; ++n) {
            // The particle's place among all of them, taken at the middle of its step, so it lies
            // strictly between 0 and 1. It belongs to the first stream whose running share reaches
            // it: with shares ending at 0.75 and 1, a place of 0.8 falls to the second.
            const double u = (n + 0.5) / particleCount;
            std::size_t index = cumulative.size() - 1;
            for (std::size_t i = 0; i < cumulative.size(); ++i) {
                if (cumulative[i] / weightSum >= u) {
                    index = i;
                    break;
                }
            }
            const auto& stream = river.streams[index];
            const auto color = colorOf(input, stream.kind);
            if (!color) continue;
            // The values below are scattered but depend on the particle's number alone. No
            // particle needs stored state, and each keeps its lane, speed and phase from frame to
            // frame; time is what moves it.
            const double a = n * 12.9898;
            const double r = fract(std::sin(a + 78.233) * 43758.5453);
            // Between 0.035 and 0.06 of the river's width per second, so a crossing takes roughly
            // 17 to 29 seconds.
            const double speed = fract(std::sin(a + 156.466) * 43758.5453) * 0.025 + 0.035;
            const double phase = fract(std::sin(a + 234.699) * 43758.5453);
            // Leaving at the right edge means entering again at the left: a phase of 0.9 at speed
            // 0.05 is at 1.1 after 4 seconds, which becomes 0.1.
            const double p = fract(phase + t * speed);
            const auto band = layout.band(stream.kind, p);
            // Where the band is nearly closed the particle isn't drawn, but it keeps moving and
            // shows again where the band widens.
            if (!band || band->second - band->first <= 0.4) continue;
            const bool focused = focus && *focus == stream.kind;
            const double side = focused ? 1.9 : 1.3;
            const double thickness = band->second - band->first;
            // Particles fade as the band thins below 5. At a thickness of 2.5 an unfocused one has
            // an opacity of 0.5 × 0.6 = 0.3.
            const double opacity = std::min(thickness / 5, 1.0) * (focused ? 1.0 : 0.6);
            // The lane lies between 12 and 88 percent of the thickness, which holds particles off
            // the band's edges as it widens and narrows.
            painter.fillRect(QRectF(rect.minX() + p * rect.width, band->first + (r * 0.76 + 0.12) * thickness, side, side),
                             withOpacity(*color, opacity));
        }
    }

    // Glows where the streams flow out now.
    double largestRate = 1;
    for (const auto& [kind, rate] : input.rates) largestRate = std::max(largestRate, rate);
    for (const auto& kind : layout.order()) {
        const auto* tops = layout.tops(kind);
        const auto* bottoms = layout.bottoms(kind);
        const auto color = colorOf(input, kind);
        if (!tops || !bottoms || tops->empty() || !color) continue;
        // The last points of both edges are the band's mouth at the present, where its glow is
        // centred.
        const double top = tops->back();
        const double bottom = bottoms->back();
        const auto rate = input.rates.find(kind);
        const double rho = std::min(rate == input.rates.end() ? 0.0 : rate->second / largestRate, 1.0);
        // Written as a negation so that a rate which isn't a number is skipped along with the
        // small ones. A band closed at its end gets no glow either.
        if (!(rho > 0.02) || bottom - top <= 0.5) continue;
        // Half the band's thickness, held between 2.5 and 9, then scaled by 0.7 to 1.2 with the
        // rate. A band 12 thick at the largest rate gives 6 × 1.2 = 7.2, and the gradient fades
        // out at twice that.
        const double radius = std::clamp((bottom - top) / 2, 2.5, 9.0) * (rho * 0.5 + 0.7);
        const QPointF centre(rect.maxX(), (top + bottom) / 2);
        QRadialGradient glow(centre, 2 * radius);
        glow.setColorAt(0, withOpacity(*color, rho * 0.4 + 0.2));
        glow.setColorAt(1, withOpacity(*color, 0));
        painter.setPen(Qt::NoPen);
        painter.setBrush(glow);
        painter.drawEllipse(centre, 2 * radius, 2 * radius);
    }
    painter.setBrush(Qt::NoBrush);

    // Now, at the right edge.
    QPen dashed(withOpacity(palette.violet, 0.6), 1);
    // Dash lengths count in pen widths, so at width 1 this is 2 drawn and 4 blank. The flat cap
    // keeps the dashes from growing into the gaps.
    dashed.setDashPattern({2, 4});
    dashed.setCapStyle(Qt::FlatCap);
    painter.setPen(dashed);
    painter.drawLine(QPointF(rect.maxX(), rect.minY() - 10), QPointF(rect.maxX(), rect.maxY() + 4));
    painter.setPen(palette.violet);
    painter.setFont(caption);
    const QFontMetricsF captionMetrics(caption);
    // Beside the line's top, or before it where the word is longer than the room left of the view's edge.
    const QString now = qs(text("river.now"));
    const double nowWidth = captionMetrics.horizontalAdvance(now);
    // The right margin is 46 and the gap 6, so a word up to 40 wide fits beside the line.
    const double nowLeft = rect.maxX() + 6 + nowWidth <= size.width() ? rect.maxX() + 6 : rect.maxX() - 6 - nowWidth;
    painter.drawText(QPointF(nowLeft, rect.minY() - 10 + (captionMetrics.ascent() - captionMetrics.descent()) / 2), now);

    // Labels: the focus first, then the three biggest streams.
    std::vector<WritesRiver::Kind> labelled;
    if (focus) labelled.push_back(*focus);
    for (std::size_t i = 0; i < river.streams.size() && i < 3; ++i) {
        // A focus that is already one of the three isn't listed twice, so there are at most four
        // labels.
        if (std::find(labelled.begin(), labelled.end(), river.streams[i].kind) == labelled.end()) {
            labelled.push_back(river.streams[i].kind);
        }
    }
    // A label's turn picks its entry, and with at most four labels no two share one.
    constexpr std::array<double, 4> preferred{0.62, 0.38, 0.84, 0.2};
    std::vector<RiverRect> placed;
    // Time runs left to right, but the labels and the card read in the
    // running language's direction: a name, then its share after it, from
    // the leading edge (the right in Arabic), as the list's rows have them.
    painter.save();
    painter.setLayoutDirection(QGuiApplication::layoutDirection());
    const bool rightToLeft = painter.layoutDirection() == Qt::RightToLeft;
    for (std::size_t i = 0; i < labelled.size(); ++i) {
        const auto* stream = streamOf(river, labelled[i]);
        if (!stream) continue;
        const bool focused = focus && *focus == labelled[i];
        const QFont nameFont = Fonts::system(11, focused ? FontWeight::semibold : FontWeight::medium);
        const QFont shareFont = Fonts::system(11, FontWeight::regular);
        const QString name = qs(stream->name);
        const QString share = qs(WritesRiver::shareText(stream->share));
        const QFontMetricsF nameMetrics(nameFont);
        const QFontMetricsF shareMetrics(shareFont);
        const double nameWidth = nameMetrics.horizontalAdvance(Mirror::drawn(painter, name));
        const double gap = shareMetrics.horizontalAdvance(QLatin1Char(' '));
        const double shareWidth = shareMetrics.horizontalAdvance(Mirror::drawn(painter, share));
        // Width and height are capped before a place is asked for, so an extremely long name can't
        // demand an unlimited box.
        const double width = std::min(400.0, nameWidth + gap + shareWidth);
        const double height = std::min(40.0, std::max(nameMetrics.height(), shareMetrics.height()));
        // Labels placed earlier are passed along, and a label without a place is left out. The
        // focus comes first in the list, so it asks while nothing else has been placed.
        const auto place = layout.labelRect(labelled[i], width, height, preferred[i % 4], placed);
        if (!place) continue;
        placed.push_back(*place);
        const QRectF box = qRect(*place);
        // Text is drawn from its baseline, so half of ascent minus descent below the centre sets
        // it in the middle. The share uses the same baseline and lines up with the name.
        const double baseline = box.center().y() + (nameMetrics.ascent() - nameMetrics.descent()) / 2;
        // The label's row, laid out from its leading end: the name, a space, the share.
        const double left = box.center().x() - width / 2;
        // With left 100, a name 60 wide, a gap of 3 and a share of 27, the name starts at 100 and
        // the share at 163. Right to left, the share starts at 100 and the name at 130.
        const double nameLeft = rightToLeft ? left + width - nameWidth : left;
        const double shareLeft = rightToLeft ? left : left + nameWidth + gap;
        painter.setFont(nameFont);
        painter.setPen(palette.ink);
        Mirror::drawText(painter, QPointF(nameLeft, baseline), name);
        painter.setFont(shareFont);
        painter.setPen(palette.ink2);
        Mirror::drawText(painter, QPointF(shareLeft, baseline), share);
    }

    // The card of the stream under the pointer, its texts at its leading edge.
    const auto paintCard = [&] {
        // Being a lambda, the card can give up early with a plain return while the painter is
        // still restored afterwards. It asks for the band under the pointer again instead of using
        // the focus, because a mere selection must not open a card.
        if (!hover) return;
        const auto kind = layout.kind(*hover);
        const WritesRiver::Stream* stream = kind ? streamOf(river, *kind) : nullptr;
        if (!stream) return;
        const std::size_t slot = layout.slotShown(stream->slots, hover->x);
        // A slot beyond the stream's record counts as 0 bytes rather than being read out of range.
        const std::uint64_t bytes = slot < stream->slots.size() ? stream->slots[slot] : 0;
        // These strings have already been through Mirror::drawn, so they are measured and painted
        // as they are, with the painter's own drawText.
        const QString title = Mirror::drawn(painter, qs(stream->name));
        const QString detail = Mirror::drawn(painter, qs(formatted("river.hover", {river.clockTime(river.slotStart(slot)), writesByteText(bytes)})));
        const QFont titleFont = Fonts::system(12, FontWeight::semibold);
        const QFont detailFont = Fonts::system(11, FontWeight::regular);
        const QFontMetricsF titleMetrics(titleFont);
        const QFontMetricsF detailMetrics(detailFont);
        const double titleWidth = titleMetrics.horizontalAdvance(title);
        const double detailWidth = detailMetrics.horizontalAdvance(detail);
        // The 18 is a margin of 9 on both sides, which the text positions below use again. In the
        // height, 12 is 6 above and 6 below, and 2 separates the lines.
        const double cardWidth = std::max(titleWidth, detailWidth) + 18;
        const double cardHeight = titleMetrics.height() + 2 + detailMetrics.height() + 12;
        // The card sits up and to the right of the pointer, but starts no further right than 150
        // before the river's end and no higher than the view's top. With the end at 554 and the
        // pointer at 500, it starts at 404 and not at 512.
        const QRectF card(std::min(hover->x + 12, rect.maxX() - 150), std::max(hover->y - 46, 0.0), cardWidth, cardHeight);
        QPainterPath shape;
        shape.addRoundedRect(card, 7, 7);
        painter.fillPath(shape, palette.raised);
        painter.strokePath(shape, QPen(palette.hairline, 1));
        const auto leading = [&](double textWidth) { return rightToLeft ? card.right() - 9 - textWidth : card.left() + 9; };
        painter.setFont(titleFont);
        painter.setPen(palette.ink);
        painter.drawText(QPointF(leading(titleWidth), card.top() + 6 + titleMetrics.ascent()), title);
        painter.setFont(detailFont);
        painter.setPen(palette.ink2);
        painter.drawText(QPointF(leading(detailWidth), card.top() + 6 + titleMetrics.height() + 2 + detailMetrics.ascent()), detail);
    };
    // Drawn after the labels so that it covers them, and before restore() because it still needs
    // the language's direction.
    paintCard();
    painter.restore();
}

} // namespace Pelloran
