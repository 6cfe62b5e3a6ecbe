/*
 * Draws the self-test globe and decides when it moves. setMoment takes each new state, starts a
 * wave when the percentage rises, rolls the figure and has followAnimation start or stop the
 * timer. Each tick checks again and asks for a repaint, and paintEvent works out the frame from
 * clock_, moment_ and wave_. animates() is the one test that the timer, the figure and the
 * painting share. paintFrame and the wave functions are static and get the state as arguments, so
 * a frame can be drawn without a view.
 */
#include "Pelloran/views/selftest/SelfTestGlobeView.h"

#include "DriveKit/text/LocalFormat.h"
#include "Pelloran/views/globe/GlobeFrames.h"
#include "Pelloran/views/kit/PaintedText.h"
#include "Pelloran/views/kit/Mirror.h"
#include "Pelloran/views/kit/MirrorText.h"
#include "Pelloran/views/kit/Fonts.h"
#include "Pelloran/views/kit/PaintCache.h"
#include "Pelloran/views/kit/Palette.h"
#include "Pelloran/views/kit/ReducedMotion.h"
#include "Pelloran/views/window/RenderRun.h"
#include "Pelloran/views/window/WindowOnScreen.h"

#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtGui/QRadialGradient>

#include <algorithm>
#include <cmath>

namespace Pelloran {

namespace {

using Moment = SelfTestGlobe::Moment;

// The cast cuts off any fraction, so 42.9 shows as 42. The figure, the spoken label and the start
// of a wave all go by this whole number.
int shownInt(const Moment& moment) { return static_cast<int>(SelfTestGlobe::shownPercent(moment)); }

QString percentText(int value) { return QString::fromStdString(DriveKit::LocalFormat::percent(value)); }

// The badge's soft patch of the window's colour, the same from frame to
// frame while the badge keeps its size: drawn once and laid under the figure
// each time, where filling the gradient again would hand its rows to the
// drawing engine's helper threads. Main thread only.
void paintBadgePatch(QPainter& painter, const QRectF& badge, ColorScheme scheme)
{
    struct Patch {
        QSizeF size;
        ColorScheme scheme = ColorScheme::light;
        PaintCache picture;
    };
    // One picture serves every view. A default QSizeF is invalid and so differs from a real
    // badge's size, which sends the first call through the branch below. Later a new size or
    // scheme does the same; without it, a patch of the old size or colour would be laid down.
    static Patch shown;
    if (shown.size != badge.size() || shown.scheme != scheme) {
        shown.size = badge.size();
        shown.scheme = scheme;
        shown.picture.invalidate();
    }
    const Palette palette(scheme);
    painter.save();
    // On whole points, so the picture lies on whole pixels (a soft patch moved by less than one shows no change).
    painter.translate(std::round(badge.left()), std::round(badge.top()));
    shown.picture.paint(painter, badge.size(), [&](QPainter& into) {
        const QRectF area(QPointF(0, 0), badge.size());
        QRadialGradient patch(area.center(), 74);
        // The opacity stays at 0.8 up to 16 points from the centre, then falls evenly to 0 at 74
        // points. Corners of a badge that lie beyond that radius keep the last stop and stay
        // transparent.
        patch.setColorAt(16.0 / 74, withOpacity(palette.window, 0.8));
        patch.setColorAt(1, withOpacity(palette.window, 0));
        patch.setColorAt(0, withOpacity(palette.window, 0.8));
        into.setRenderHint(QPainter::Antialiasing);
        into.fillRect(area, patch);
    });
    painter.restore();
}

} // namespace

SelfTestGlobeView::SelfTestGlobeView(Moment moment, QString label, ColorScheme scheme, QWidget* parent)
    : QWidget(parent), moment_(moment), label_(std::move(label)), scheme_(scheme), figure_(true, [this] { update(); })
{
    // The first figure appears without rolling, as there is no earlier value to roll from.
    figure_.show(percentText(shownInt(moment_)), shownInt(moment_), false);
    setObjectName("selfTestGlobe");
    setFixedSize(side, side);
    setAccessibleName(spokenLabel(moment_, label_));
    // nowSeconds reads this clock, so it has to be running before the first setMoment or paint.
    clock_.start();
    // Whole-number division makes this 33 ms.
    timer_.setInterval(1000 / 30);
    // The window may leave the screen, or reduced motion be switched on, while the timer runs, so
    // each tick checks again. The update() that follows a stop still paints once, which leaves the
    // still frame on show.
    connect(&timer_, &QTimer::timeout, this, [this] {
        followAnimation();
        update();
    });
}

double SelfTestGlobeView::nowSeconds() const { return static_cast<double>(clock_.nsecsElapsed()) / 1e9; }

bool SelfTestGlobeView::animates() const
{
    return moment_.kind == Moment::Kind::running && isVisible() && windowOnScreen(*this) && !reducesMotion() &&
           !RenderRun::active();
}

void SelfTestGlobeView::followAnimation()
{
    const bool animate = animates();
    // The timer is started only when idle, because start() on an active QTimer begins its interval
    // anew.
    if (animate && !timer_.isActive()) timer_.start();
    if (!animate && timer_.isActive()) timer_.stop();
}

void SelfTestGlobeView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    followAnimation();
}

void SelfTestGlobeView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // The timer is stopped outright, without asking animates(): Qt counts a minimised window as
    // visible, so isVisible() may still be true here.
    timer_.stop();
}

std::optional<SelfTestGlobeView::WaveStart> SelfTestGlobeView::waveFor(const Moment& current, int oldShown, int newShown,
                                                                       double atSeconds)
{
    if (current.kind != Moment::Kind::running || !(oldShown < newShown) || newShown < 1) return std::nullopt;
    // The wave covers the last ten percent up to the new value, however large the step: 41 to 42
    // gives 32 to 42, 20 to 60 gives 50 to 60, and 3 to 4 gives 0 to 4.
    return WaveStart{newShown >= 10 ? newShown - 10 : 0, newShown, atSeconds};
}

std::optional<SelfTestGlobe::Wave> SelfTestGlobeView::activeWave(const std::optional<WaveStart>& wave, bool animating,
                                                                 double nowSeconds)
{
    if (!animating || !wave) return std::nullopt;
    const double elapsed = nowSeconds - wave->atSeconds;
    // The start is included and the end is not, so progress runs from 0 to just under 1; 0.85 s
    // after the start it is 0.5. Written as a negation, the test also turns away a NaN.
    if (!(elapsed >= 0 && elapsed < waveSeconds)) return std::nullopt;
    return SelfTestGlobe::Wave{wave->from, wave->to, elapsed / waveSeconds};
}

QString SelfTestGlobeView::spokenLabel(const Moment& moment, const QString& label)
{
    if (moment.kind != Moment::Kind::running) return label;
    return label + QStringLiteral(", ") + percentText(shownInt(moment));
}

void SelfTestGlobeView::setMoment(Moment moment, QString label)
{
    // Read before moment_ is overwritten; afterwards the old and new percentages would be the same
    // and no wave would start.
    const int oldShown = shownInt(moment_);
    moment_ = moment;
    label_ = std::move(label);
    // A moment that starts no wave leaves wave_ as it was, so an update with the same percentage
    // does not cut short a wave still under way.
    if (const auto wave = waveFor(moment_, oldShown, shownInt(moment_), nowSeconds())) wave_ = wave;
    // The figure rolls to the new percentage along the slow spring, when the globe moves at all.
    figure_.show(percentText(shownInt(moment_)), shownInt(moment_), animates(), Motion::slow);
    setAccessibleName(spokenLabel(moment_, label_));
    followAnimation();
    update();
}

void SelfTestGlobeView::paintFrame(QPainter& painter, QSizeF size, double time, const Moment& moment,
                                   const QString& label, ColorScheme scheme, std::optional<SelfTestGlobe::Wave> wave,
                                   const RollingText* rolling)
{
    SelfTestGlobe::draw(painter, size, time, SelfTestGlobe::sharedGlobe(), moment, GlobeColors::forScheme(scheme), wave);

    // The badge: the percentage (or a check mark) over the caption, on a soft patch of the window's colour.
    const Palette palette(scheme);
    const bool passed = moment.kind == Moment::Kind::passed;
    QFont figureFont = Fonts::system(40, FontWeight::ultraLight);
    const QString figure = rolling ? rolling->text() : percentText(shownInt(moment));
    const QFont captionFont = PaintedText::captionFont();
    const QString caption = PaintedText::caption(label.toStdString());
    const QFontMetricsF figureMetrics(figureFont);
    const QFontMetricsF captionMetrics(captionFont);
    // Passed swaps the figure for a check mark in a 34-point square, so the badge is measured from
    // that square and not from the font.
    const double figureHeight = passed ? 34 : figureMetrics.height();
    const double figureWidth = passed ? 34 : rolling ? rolling->width(figureFont) : Fonts::tabularWidth(figureFont, figure);
    // The caption keeps inside the globe, whatever room the canvas gives its glow.
    const double globeWidth = 2 * SelfTestGlobe::radiusFor(size);
    // 26 points stay free on each side: a globe of radius 105 leaves 210 - 52 = 158 for the
    // caption. The text is cut to the same width when drawn, so badge and caption agree.
    const double captionWidth = std::min(captionMetrics.horizontalAdvance(caption), globeWidth - 2 * 26);
    const double contentHeight = figureHeight + 4 + captionMetrics.height();
    const double contentWidth = std::max(figureWidth, captionWidth);
    // The content box, centred on the canvas, grows by 26 points at each side and by 22 above and
    // below. The drawing further down steps back over those 22 to find the content's top.
    const QRectF badge(size.width() / 2 - contentWidth / 2 - 26, size.height() / 2 - contentHeight / 2 - 22,
                       contentWidth + 52, contentHeight + 44);

    paintBadgePatch(painter, badge, scheme);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);

    double top = badge.top() + 22;
    if (passed) {
        // A thin check mark, the size of the figure's digits.
        const QRectF box(size.width() / 2 - 17, top, 34, 34);
        QPainterPath check;
        // The points are fractions of the box: on 34 points the stroke goes from (4.76, 18.7) down
        // to (13.6, 27.2) and up to (29.92, 6.8).
        check.moveTo(box.left() + 0.14 * box.width(), box.top() + 0.55 * box.height());
        check.lineTo(box.left() + 0.40 * box.width(), box.top() + 0.80 * box.height());
        check.lineTo(box.left() + 0.88 * box.width(), box.top() + 0.20 * box.height());
        painter.setPen(QPen(palette.ink, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(check);
    } else {
        painter.setFont(figureFont);
        painter.setPen(moment.kind == Moment::Kind::failed ? palette.orange : palette.ink);
        // The start lies on the baseline, one ascent below the top of the line.
        const QPointF start(size.width() / 2 - figureWidth / 2, top + figureMetrics.ascent());
        if (rolling) rolling->paint(painter, start);
        else Fonts::drawTabular(painter, start, figure);
    }
    top += figureHeight + 4;
    painter.setFont(captionFont);
    painter.setPen(palette.ink3);
    const QString shown = Mirror::elided(captionMetrics, caption, globeWidth - 2 * 26);
    painter.drawText(QRectF(0, top, size.width(), captionMetrics.height()), Qt::AlignHCenter | Qt::AlignTop, shown);
    painter.restore();
}

void SelfTestGlobeView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // animates() and the clock are read once each, so the globe's time and the wave belong to the
    // same instant. When nothing animates, activeWave returns no wave.
    const bool animating = animates();
    const double now = nowSeconds();
    const double time = animating ? now : stillTime;
    if (animating) GlobeFrames::painted(GlobeFrames::Globe::selfTest);
    paintFrame(painter, QSizeF(size()), time, moment_, label_, scheme_, activeWave(wave_, animating, now), &figure_);
}

} // namespace Pelloran
