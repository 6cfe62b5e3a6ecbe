/*
 * Draws a round speed gauge with its readout, and wraps the gauge as a widget. Ticks, marks,
 * needle and labels share one mapping: fraction() turns a value into 0…1, and point() turns that
 * share and a radius into a position. SpeedDial::paint() layers the parts from back to front, then
 * hands the painter to the caller's readout with the width that readoutRoom() finds free.
 * DialReadout measures and draws such a readout, and SpeedDialView repaints when it is given a new
 * dial.
 */
#include "Pelloran/views/benchviews/SpeedDial.h"

#include "DriveKit/text/HealthText.h"
#include "DriveKit/text/LocalFormat.h"
#include "Pelloran/rules/benchmark/BenchVerdict.h"
#include "Pelloran/rules/catalog/PelloranText.h"
#include "Pelloran/views/kit/FalconLogo.h"
#include "Pelloran/views/kit/Fonts.h"
#include "Pelloran/views/kit/LanguageLook.h"
#include "Support/PieceLine.h"
#include "Pelloran/views/kit/RollingText.h"
#include "Support/Numbers.h"

#include <QtGui/QConicalGradient>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtGui/QRadialGradient>
#include <QtWidgets/QBoxLayout>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Pelloran {

namespace {

constexpr int tickCount = 60;

// Screen angles run clockwise because y grows downwards: 0 gives 150° at the lower left, 0.5 gives
// 270° straight up, and 1 gives 390°, the same ray as 30° at the lower right.
double radians(double fraction) { return (150.0 + 240.0 * fraction) * std::numbers::pi / 180.0; }

// The ramp as a brush whose colour follows the angle around the centre:
// violet at the start of the scale (150°), orange at its end (390°). Qt's
// conical gradient turns the other way from screen angles, so its stops run
// from the end of the scale backwards.
QBrush rampBrush(const Palette& palette, bool dark)
{
    const auto ramp = SpeedDial::rampColors(palette, dark);
    // Qt counts this angle anticlockwise from three o'clock, so -30 is the ray where the scale
    // ends.
    QConicalGradient gradient(SpeedDial::centre, -30);
    gradient.setColorAt(0, ramp[2]);
    gradient.setColorAt(120.0 / 360.0, ramp[1]);
    gradient.setColorAt(240.0 / 360.0, ramp[0]);
    gradient.setColorAt(1, ramp[0]);
    return QBrush(gradient);
}

void strokeTicks(QPainter& painter, double lo, double hi, double inner, double outer, const QPen& pen)
{
    QPainterPath path;
    for (int i = 0; i < tickCount; ++i) {
        const double at = (i + 0.5) / tickCount;
        // The range is half open, so neighbouring ranges never draw a tick twice, and one with lo
        // at or above hi draws nothing.
        if (!(lo <= at && at < hi)) continue;
        path.moveTo(SpeedDial::point(at, inner));
        path.lineTo(SpeedDial::point(at, outer));
    }
    painter.strokePath(path, pen);
}

void strokeRadial(QPainter& painter, double at, double inner, double outer, const QPen& pen)
{
    QPainterPath path;
    path.moveTo(SpeedDial::point(at, inner));
    path.lineTo(SpeedDial::point(at, outer));
    painter.strokePath(path, pen);
}

QPen roundPen(const QBrush& brush, double width)
{
    return QPen(brush, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// The scale labels' face.
QFont labelFont() { return Fonts::monospaced(9, FontWeight::medium); }

// Where the label at an end of the scale (fraction 0 or 1) is centred: under the band's end.
QPointF endLabelPoint(double fraction) { return SpeedDial::point(fraction, 88) + QPointF(0, 17); }

} // namespace

double SpeedDial::fraction(double of) const
{
    // Written as a negation so that a maximum that is not a number is caught along with 0 and
    // below.
    if (!(maximum > 0)) return 0;
    const double share = of / maximum;
    // The clamp would let a NaN through, and it would then reach the coordinates.
    if (std::isnan(share)) return 0;
    return std::clamp(share, 0.0, 1.0);
}

std::array<QColor, 3> SpeedDial::rampColors(const Palette& palette, bool dark)
{
    return {palette.violet, dark ? srgb(196, 107, 200) : srgb(176, 75, 181), palette.orange};
}

QString SpeedDial::scaleLabel(double value)
{
    const auto whole = Support::Numbers::checkedInt64(Support::Numbers::roundHalfAwayFromZero(value));
    if (!whole) return QString();
    // The test uses the value before rounding: 2000 becomes "2k", while 1999.6 rounds to 2000 but
    // is written out in full.
    if (value >= 1000 && std::fmod(value, 1000.0) == 0) {
        return QString::fromStdString(DriveKit::LocalFormat::count(*whole / 1000)) + QLatin1Char('k');
    }
    return QString::fromStdString(DriveKit::LocalFormat::count(*whole));
}

QPointF SpeedDial::point(double fraction, double radius)
{
    const double angle = radians(fraction);
    return {centre.x() + radius * std::cos(angle), centre.y() + radius * std::sin(angle)};
}

void SpeedDial::paint(QPainter& painter) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const double f = fraction(value);
    // Without a ceiling the whole scale counts as below it: the ticks are all long and both short
    // ranges are empty.
    const double c = ceiling ? fraction(*ceiling) : 1.0;
    const QBrush ramp = rampBrush(palette, dark);

    // 1. Halo.
    if (glow > 0) {
        QRadialGradient halo(centre, 104);
        halo.setColorAt(0, withOpacity(palette.violet, 0.55));
        halo.setColorAt(0.5, srgb(196, 107, 200, 0.25));
        halo.setColorAt(1, QColor(0, 0, 0, 0));
        painter.save();
        painter.setOpacity((dark ? 0.75 : 0.45) * glow);
        painter.setPen(Qt::NoPen);
        painter.setBrush(halo);
        painter.drawEllipse(centre, 104, 104);
        painter.restore();
    }

    // 2. Band: a translucent glow under the ticks, never an empty path.
    if (f > 0.001) {
        QPainterPath band;
        const QRectF circle(centre.x() - 88, centre.y() - 88, 176, 176);
        // Arc angles run anticlockwise, hence the minus signs: the band starts at the lower left
        // and sweeps clockwise, 120° for a fraction of 0.5.
        band.arcMoveTo(circle, -150);
        band.arcTo(circle, -150, -240 * std::max(f, 0.0001));
        painter.save();
        painter.setOpacity(palette.bloom);
        // At radius 88 a 16 pt stroke covers 80 to 96, 2 pt past the long ticks on both sides. The
        // flat cap makes it end exactly at the value.
        painter.strokePath(band, QPen(ramp, 16, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
        painter.restore();
    }

    // 3–6. Ticks: long before the ceiling, short past it; lit up to the value.
    const QPen faint = roundPen(palette.inkFaint, 3);
    const QPen lit = roundPen(ramp, 3);
    // The four ranges split the 60 ticks without overlap. With f = 0.25 and c = 0.5, 15 long and
    // 30 short ticks are faint and 15 long ones are lit. With f = 0.75 the faint long range is
    // empty, and 15 short ticks past the ceiling are lit.
    strokeTicks(painter, f, c, 82, 94, faint);
    strokeTicks(painter, std::max(f, c), 1, 86, 90, faint);
    strokeTicks(painter, 0, std::min(f, c), 82, 94, lit);
    strokeTicks(painter, c, std::max(f, c), 86, 90, lit);

    // 7. Ceiling mark.
    if (ceiling) strokeRadial(painter, c, 76, 100, roundPen(palette.orange, 2));

    // 8. Peak mark: a triangle outside the ring pointing at the centre.
    if (peak && *peak > 0) {
        const double angle = radians(fraction(*peak));
        const double s = std::sin(angle);
        const double co = std::cos(angle);
        const QPointF tip = point(fraction(*peak), 97);
        const QPointF base = point(fraction(*peak), 104);
        QPainterPath mark;
        mark.moveTo(tip);
        // (-s, co) is the unit vector along the ring, at right angles to the ray, so the corners
        // lie 3.5 to each side and the base is 7 wide.
        mark.lineTo(base.x() - 3.5 * s, base.y() + 3.5 * co);
        mark.lineTo(base.x() + 3.5 * s, base.y() - 3.5 * co);
        mark.closeSubpath();
        painter.fillPath(mark, withOpacity(palette.ink, 0.85));
    }

    // 9. Scale labels.
    painter.setFont(labelFont());
    painter.setPen(palette.ink3);
    const QFontMetricsF metrics(painter.font());
    // drawText() takes a baseline, so the text is lowered by half of ascent minus descent to
    // centre it on the point: with 9 and 3 the baseline lies 3 below.
    const auto label = [&](double at, const QPointF& where) {
        const QString textOf = scaleLabel(at * maximum);
        const double w = metrics.horizontalAdvance(textOf);
        painter.drawText(QPointF(where.x() - w / 2, where.y() + (metrics.ascent() - metrics.descent()) / 2), textOf);
    };
    label(0, endLabelPoint(0));
    label(0.5, point(0.5, 66));
    label(1, endLabelPoint(1));

    // 10. Needle.
    strokeRadial(painter, f, 20, 76, roundPen(palette.ink, 2));

    // 11. Hub.
    painter.setPen(Qt::NoPen);
    painter.setBrush(palette.raised);
    painter.drawEllipse(centre, 18, 18);
    QLinearGradient edge(centre.x(), centre.y() - 18, centre.x(), centre.y() + 18);
    edge.setColorAt(0, palette.edgeHi);
    edge.setColorAt(1, palette.edgeLo);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QBrush(edge), 1));
    // Half a point in from the hub's radius of 18, so the 1 pt line ends flush with the disc.
    painter.drawEllipse(centre, 17.5, 17.5);
    QPainterPath logo = FalconLogo::fittedPath(QRectF(centre.x() - 11, centre.y() - 7.5, 22, 15));
    logo.setFillRule(Qt::OddEvenFill);
    painter.fillPath(logo, Brand::gradient(QPointF(centre.x() - 11, centre.y() - 7.5),
                                           QPointF(centre.x() + 11, centre.y() + 7.5)));

    // 12. Readout.
    if (readout) readout(painter, QPointF(centre.x(), centre.y() + 52), readoutRoom());
    painter.restore();
}

double SpeedDial::readoutRoom() const
{
    constexpr double gap = 4;
    const QFontMetricsF metrics(labelFont());
    const double left = endLabelPoint(0).x() + metrics.horizontalAdvance(scaleLabel(0)) / 2 + gap;
    const double right = endLabelPoint(1).x() - metrics.horizontalAdvance(scaleLabel(maximum)) / 2 - gap;
    // The readout is centred, so the tighter side counts twice. The end labels are centred near x
    // = 29.8 and 182.2; if they are 6 and 20 wide, the sides leave 69.2 and 62.2, and the room is
    // about 124.4.
    return std::max(0.0, 2 * std::min(centre.x() - left, right - centre.x()));
}

DialReadout DialReadout::standard(const QString& number, const QString& caption, const Palette& palette, double spacing)
{
    DialReadout readout;
    readout.number = number;
    readout.caption = caption;
    readout.numberColor = palette.ink;
    readout.captionColor = palette.ink3;
    readout.spacing = spacing;
    readout.numberFont = Fonts::figure();
    readout.captionFont = Fonts::mono();
    Fonts::setTracking(readout.captionFont, 1.4);
    return readout;
}

QString DialReadout::speedCaption(std::optional<int> test)
{
    const QString unit = QString::fromStdString(DriveKit::HealthText::speedUnit());
    if (!test) return unit;
    const QString name = LanguageLook::capitals(QString::fromStdString(BenchVerdict::shortName(*test)));
    return QString::fromStdString(Support::PieceLine::joined({unit.toStdString(), name.toStdString()}));
}

void DialReadout::paint(QPainter& painter, const QPointF& centre, double room) const
{
    painter.save();
    const QFontMetricsF numberMetrics(numberFont);
    const QFontMetricsF captionMetrics(captionFont);
    // The block's height comes from the full-size caption even if that is later shrunk, so the
    // number stays put whatever the caption's length.
    const double total = numberMetrics.height() + spacing + captionMetrics.height();
    double top = centre.y() - total / 2;
    painter.setFont(numberFont);
    painter.setPen(numberColor);
    if (rollingNumber) {
        const double numberWidth = rollingNumber->width(numberFont);
        rollingNumber->paint(painter, QPointF(centre.x() - numberWidth / 2, top + numberMetrics.ascent()));
    } else {
        const double numberWidth = Fonts::tabularWidth(numberFont, number);
        Fonts::drawTabular(painter, QPointF(centre.x() - numberWidth / 2, top + numberMetrics.ascent()), number);
    }
    top += numberMetrics.height() + spacing;
    const QFont shownFont = Fonts::fittedTo(captionFont, caption, room);
    // Measured again in the font actually used; the full-size width would push a shrunken caption
    // to the left.
    const double captionWidth = QFontMetricsF(shownFont).horizontalAdvance(caption);
    painter.setFont(shownFont);
    painter.setPen(captionColor);
    // On the full-size line's baseline.
    painter.drawText(QPointF(centre.x() - captionWidth / 2, top + captionMetrics.ascent()), caption);
    painter.restore();
}

// The owner must not have a layout yet, since the column installs itself as one. The row comes
// back outside the column, for the caller to add. The dial is the owner's child and is deleted
// with it.
DialLayout DialLayout::make(QWidget& owner, const std::string& spokenValue)
{
    DialLayout layout;
    layout.column = new QVBoxLayout(&owner);
    layout.column->setContentsMargins(0, 0, 0, 0);
    layout.column->setSpacing(16);
    layout.top = new QHBoxLayout;
    layout.top->setSpacing(28);
    layout.dial = new SpeedDialView(&owner);
    layout.dial->setObjectName("dial");
    layout.dial->setAccessibleName(QString::fromStdString(text("Speed dial")));
    layout.dial->setAccessibleDescription(QString::fromStdString(spokenValue));
    layout.top->addWidget(layout.dial, 0, Qt::AlignTop);
    return layout;
}

SpeedDialView::SpeedDialView(QWidget* parent) : QWidget(parent)
{
    setFixedSize(int(SpeedDial::width), int(SpeedDial::height));
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

// Replaces every input at once, so a caller animating one value passes the others again. update()
// only queues a repaint, and several calls before the next one merge into a single paint.
void SpeedDialView::setDial(SpeedDial dial)
{
    dial_ = std::move(dial);
    update();
}

void SpeedDialView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    dial_.paint(painter);
}

} // namespace Pelloran
