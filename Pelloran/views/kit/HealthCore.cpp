/*
 * Paints a round health dial in layers from back to front and hosts it in a square widget of fixed
 * size. The painting is a free function that takes its whole state from the face it is given, so
 * it works on any painter. The widget keeps its settings in `face_` and the running number in
 * `shown_`, and `face()` joins the two for each paint. The ring, the arc and the number follow the
 * shown score, while the needle's presence and the accessible name depend on the score itself.
 */
#include "Pelloran/views/kit/HealthCore.h"

#include "Pelloran/rules/catalog/PelloranText.h"
#include "Pelloran/views/kit/Fonts.h"
#include "Pelloran/views/kit/HealthCoreGeometry.h"
#include "Pelloran/views/kit/LanguageLook.h"

#include <QtCore/QLocale>
#include <QtGui/QConicalGradient>
#include <QtGui/QFontMetricsF>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtGui/QRadialGradient>

#include <cmath>

namespace Pelloran {

namespace {

namespace Geometry = HealthCoreGeometry;

// The fraction comes off every side, so the width shrinks by twice as much: 0.16 of a 200 square
// takes 32 from each side and leaves 136.
QRectF insetSquare(const QRectF& square, double fraction)
{
    const double inset = fraction * square.width();
    return square.adjusted(inset, inset, -inset, -inset);
}

// The track circle trimmed from 12 o'clock clockwise by the sweep.
QPainterPath arc(const QRectF& circle, double sweepDegrees)
{
    // Qt counts angles counterclockwise from 3 o'clock, so 90 is 12 o'clock and a negative sweep
    // runs clockwise. Without the move first, `arcTo` would draw a line from the path's origin to
    // the start of the arc.
    QPainterPath path;
    path.arcMoveTo(circle, 90);
    path.arcTo(circle, 90, -sweepDegrees);
    return path;
}

void strokeLines(QPainter& painter, const std::vector<Geometry::Line>& lines)
{
    for (const auto& line : lines) painter.drawLine(QPointF(line.from.x, line.from.y), QPointF(line.to.x, line.to.y));
}

void paintNumber(QPainter& painter, const QRectF& square, const HealthCoreFace& face)
{
    const double size = square.width();
    // The score only decides whether there is a number; the figure is the shown score, so it
    // counts along with an animation. Without a score `numberText` gets none, rather than the 0
    // that the shown score falls back to.
    const std::optional<double> number =
        face.score ? std::optional<double>(face.shownScore) : std::optional<double>();
    const QString figures = QString::fromStdString(Geometry::numberText(number));
    const QFont numberFont = Fonts::system(0.31 * size, FontWeight::ultraLight);
    // Negative, so the figures stand closer together. In a 200 square the font is 62 points, the
    // tracking -2.4 and the gap above the caption 6; the caption's own font keeps its size in
    // every square.
    const double numberTracking = -0.012 * size;
    const QFontMetricsF numberMetrics(numberFont, painter.device());

    QFont captionFont = Fonts::mono();
    Fonts::setTracking(captionFont, 1.4);
    const QString caption = LanguageLook::capitals(QString::fromStdString(text("Health · 100")));
    const QFontMetricsF captionMetrics(captionFont, painter.device());

    const double spacing = 0.03 * size;
    double height = numberMetrics.height();
    if (face.showsCaption) height += spacing + captionMetrics.height();
    // Number, gap and caption are centred as one block; without the caption the number is centred
    // alone.
    double top = square.center().y() - height / 2;

    painter.setFont(numberFont);
    painter.setPen(face.score ? face.palette.ink : face.palette.ink3);
    const double numberWidth = Fonts::tabularWidth(numberFont, figures, numberTracking);
    Fonts::drawTabular(painter, QPointF(square.center().x() - numberWidth / 2, top + numberMetrics.ascent()), figures,
                       numberTracking);
    if (!face.showsCaption) return;

    top += numberMetrics.height() + spacing;
    painter.setFont(captionFont);
    painter.setPen(face.palette.ink3);
    const double captionWidth = captionMetrics.horizontalAdvance(caption);
    painter.drawText(QPointF(square.center().x() - captionWidth / 2, top + captionMetrics.ascent()), caption);
}

} // namespace

// Taken from the shown score, so segments, arc and needle move together during an animation.
double dialProgress(const HealthCoreFace& face) { return Geometry::progress(face.shownScore); }

// Asks for the score, not the shown number: a score of 0 has a needle, no score has none, though
// both show progress for 0.
bool showsNeedle(const HealthCoreFace& face) { return face.score.has_value(); }

void paintHealthCore(QPainter& painter, const QRectF& square, const HealthCoreFace& face)
{
    const double size = square.width();
    const Geometry::Point centre{square.center().x(), square.center().y()};
    const double progress = dialProgress(face);
    const QColor signal = face.signal.color();
    const Palette& palette = face.palette;

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);

    // 1. A soft glow of the signal colour behind everything.
    QRadialGradient glow(square.center(), size / 3);
    glow.setColorAt(0, withOpacity(signal, 0.1));
    glow.setColorAt(1, withOpacity(signal, 0));
    painter.setPen(Qt::NoPen);
    painter.setBrush(glow);
    // The ellipse's radius is 0.34 of the size, a little more than the gradient's third, so the
    // glow has faded out fully before the ellipse's edge and no rim shows.
    painter.drawEllipse(insetSquare(square, 0.16));

    // 2. The segment ring: the unlit half, then the lit half over it.
    const double segmentWidth = Geometry::segmentStrokeWidth(size);
    // The glow's brush has to go here, or the rings and arcs below would be filled with it.
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(palette.inkFaint, segmentWidth, Qt::SolidLine, Qt::RoundCap));
    strokeLines(painter, Geometry::segments(progress, false, size, centre));
    painter.setPen(QPen(signal, segmentWidth, Qt::SolidLine, Qt::RoundCap));
    strokeLines(painter, Geometry::segments(progress, true, size, centre));

    // 3. The hairline ring and 4. the track ring.
    painter.setPen(QPen(palette.hairline, 1));
    painter.drawEllipse(insetSquare(square, 0.175));
    const QRectF track = insetSquare(square, 0.117);
    painter.setPen(QPen(palette.inkFaint, 0.025 * size));
    painter.drawEllipse(track);

    // 5. The bloom and 6. the value arc, from 12 o'clock clockwise.
    const double sweep = Geometry::arcSweepDegrees(progress);
    // With no sweep both arcs are left out and the track ring stays bare.
    if (sweep > 0) {
        const QPainterPath valueArc = arc(track, sweep);
        // The same path as the value arc, stroked over three times as wide (16.6 against 5 in a
        // 200 square), so the bloom shows on both sides of the arc drawn over it.
        painter.setPen(QPen(withOpacity(signal, palette.bloom), 0.083 * size, Qt::SolidLine, Qt::RoundCap));
        painter.drawPath(valueArc);
        // Light at 12 o'clock, deepest at 6, light again at 12: the colour
        // follows the angle, not the progress. Symmetric, so the gradient's
        // own direction of turn does not matter.
        QConicalGradient tones(square.center(), 90);
        const QColor light = Geometry::lightTone(face.signal).color();
        tones.setColorAt(0, light);
        tones.setColorAt(0.5, Geometry::deepTone(face.signal).color());
        tones.setColorAt(1, light);
        painter.setPen(QPen(QBrush(tones), 0.025 * size, Qt::SolidLine, Qt::RoundCap));
        painter.drawPath(valueArc);
    }

    // 7. The needle where the arc ends, only with a score.
    if (showsNeedle(face)) {
        // Flat caps end the needle exactly at the points the geometry gives; round ones would
        // lengthen it by half its width at each end.
        painter.setPen(QPen(Geometry::needleColor(palette, face.signal), Geometry::needleStrokeWidth(size),
                            Qt::SolidLine, Qt::FlatCap));
        strokeLines(painter, {Geometry::needle(progress, size, centre)});
    }

    // 8. The number and its caption.
    if (face.showsNumber) paintNumber(painter, square, face);
    // Also takes back the font and pen that `paintNumber` sets and leaves behind.
    painter.restore();
}

// The shown number starts at the score itself, so the dial does not run up from 0 when it first
// appears.
HealthCore::HealthCore(std::optional<double> score, const OKLab& signal, const Palette& palette, double size,
                       bool showsCaption, bool showsNumber, QWidget* parent)
    : QWidget(parent), shown_(score.value_or(0), [this] { update(); })
{
    face_.score = score;
    face_.shownScore = score.value_or(0);
    face_.signal = signal;
    face_.palette = palette;
    face_.showsCaption = showsCaption;
    face_.showsNumber = showsNumber;
    // Rounded to whole pixels, and painting measures the widget's own rectangle: a size of 119.6
    // is drawn as 120 throughout.
    const int side = static_cast<int>(std::lround(size));
    setFixedSize(side, side);
    updateAccessibleName();
}

// With a spring only the shown number travels; the score changes at once. When the score is taken
// away, the needle and the figure go over to the state without one immediately, while the arc may
// still be running back to 0.
void HealthCore::setScore(std::optional<double> score, std::optional<Motion::Spring> animation)
{
    face_.score = score;
    if (animation) shown_.animateTo(score.value_or(0), *animation);
    else shown_.set(score.value_or(0));
    updateAccessibleName();
    update();
}

void HealthCore::setSignal(const OKLab& signal)
{
    face_.signal = signal;
    update();
}

void HealthCore::setTheme(const Palette& palette)
{
    face_.palette = palette;
    update();
}

void HealthCore::setShowsNumber(bool showsNumber, bool showsCaption)
{
    face_.showsNumber = showsNumber;
    face_.showsCaption = showsCaption;
    update();
}

// `face_.shownScore` is set only in the constructor and goes stale afterwards, so painting must
// read the face through here.
HealthCoreFace HealthCore::face() const
{
    HealthCoreFace face = face_;
    face.shownScore = shown_.value();
    return face;
}

void HealthCore::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paintHealthCore(painter, QRectF(rect()), face());
}

// Uses the score being moved to, not the running number, so the name changes once per `setScore`
// and not with each step of the animation.
void HealthCore::updateAccessibleName()
{
    setAccessibleName(QString::fromStdString(HealthCoreGeometry::accessibilityLabel(face_.score)));
}

} // namespace Pelloran
