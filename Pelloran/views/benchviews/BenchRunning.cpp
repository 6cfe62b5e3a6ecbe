/*
 * Turns the state of a running benchmark into figures and paints them. A change in the model leads
 * to refresh, which computes a plain RunFigures and then sends animated values towards it; their
 * callbacks ask for a repaint or pass fresh averages to the tile row. paintEvent draws the dial
 * and the column beside it by hand, while the tiles are a child widget that resizeEvent places
 * below them. The measuring sentence and the counts change at once, but the dial, pips and
 * progress bar follow the animated values. columnHeight repeats the vertical steps of paintEvent,
 * so the two must change together.
 */
#include "Pelloran/views/benchviews/BenchRunning.h"

#include "Pelloran/views/benchviews/BenchViewParts.h"
#include "DriveKit/text/LocalFormat.h"
#include "Pelloran/rules/benchmark/BenchVerdict.h"
#include "Pelloran/views/benchviews/BenchTiles.h"
#include "Pelloran/views/benchviews/SpeedDial.h"
#include "Pelloran/rules/catalog/PelloranText.h"
#include "Pelloran/views/kit/Fonts.h"
#include "Pelloran/views/kit/Mirror.h"
#include "Pelloran/views/kit/Pointer.h"
#include "Pelloran/views/kit/Symbols.h"
#include "Support/Numbers.h"
#include "Pelloran/views/kit/LanguageLook.h"

#include <QtCore/QLocale>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

#include <algorithm>
#include <cmath>

namespace Pelloran {

namespace {

constexpr int runs = 3;
// Three runs of four tests each; the divisor that turns finished measurements into overall
// progress.
constexpr int measurements = 12;
constexpr double dialGap = 28;
constexpr double tilesGap = 16;

// Position of a test in the running order, which need not match its number. A test that is not in
// the order gets place 0, so the result can be used as an index.
int placeOf(int test)
{
    const auto found = std::find(Bench::order.begin(), Bench::order.end(), test);
    return found == Bench::order.end() ? 0 : static_cast<int>(found - Bench::order.begin());
}

QFont tipFont() { return Fonts::system(12, FontWeight::regular); }

} // namespace

// Pure function of its arguments, so the figures can be computed without a widget. Outside the
// running phase the defaults stay: run 0 and test 1.
RunFigures RunFigures::of(const BenchmarkModel::Phase& phase, const BenchmarkModel::Live& live, double peak,
                          const BenchRuns& runsSoFar, std::optional<std::int64_t> ceilingMBps)
{
    RunFigures figures;
    if (phase.kind == BenchmarkModel::Phase::Case::running) {
        figures.run = phase.run;
        figures.test = phase.test;
    }
    figures.place = placeOf(figures.test);
    figures.done = BenchVerdict::stepIndex(figures.run, figures.test);
    // NaN needs its own check because std::clamp would hand it back unchanged, and it would then
    // spread into the overall progress and the pips.
    const double fraction = std::isnan(live.fraction) ? 0 : std::clamp(live.fraction, 0.0, 1.0);
    // The fraction of the current measurement counts as part of one step of twelve. With 5 done
    // and a fraction of 0.5 this is 5.5 / 12, about 0.458.
    figures.overall = std::min(1.0, (fraction + figures.done) / measurements);
    for (int test = 0; test < 4; ++test) figures.averages[std::size_t(test)] = runsSoFar.average(test);
    const double c = ceilingMBps ? static_cast<double>(*ceilingMBps) : 0;
    // The top leaves 8 percent above the peak and 12 percent above the ceiling, and is asked for
    // at no less than 100. A peak of 1500 with a ceiling of 2000 gives max(100, 1620, 2240), so
    // 2240 goes to dialMaximum. Without a ceiling c is 0 and drops out.
    figures.dialTop = BenchVerdict::dialMaximum(std::max({100.0, peak * 1.08, c * 1.12}));
    // A known ceiling fills a tile's rail exactly; otherwise the rails share the dial's top.
    figures.tileScale = ceilingMBps ? c : figures.dialTop;
    for (int pip = 0; pip < runs; ++pip) {
        // Stretches the progress over three pips and cuts out each one's share. An overall of 0.5
        // gives 1.5, so the pips are 1, 0.5 and 0.
        figures.pips[std::size_t(pip)] = std::clamp(figures.overall * runs - pip, 0.0, 1.0);
    }
    for (int place = 0; place < 4; ++place) {
        // Places are compared, not test numbers, since only the place tells which tests come
        // before the current one.
        figures.entries[std::size_t(place)] = place < figures.place    ? Entry::done
                                               : place == figures.place ? Entry::measuring
                                                                        : Entry::next;
    }
    figures.runLine = formatted("Run %lld of %lld", {std::int64_t{figures.run + 1}, std::int64_t{runs}});
    figures.measuring = BenchVerdict::measuringText(figures.test);
    figures.counts = formatted("%@ of %lld tests done",
                               {DriveKit::LocalFormat::count(figures.done), std::int64_t{measurements}});
    // Stays empty until there is a peak; paintEvent tests for that and draws nothing.
    if (peak > 0) figures.peak = formatted("Peak %@", {BenchVerdict::speedText(whole(peak))});
    // The rounded number both picks the plural form and is printed, so the two agree: 0.458 reads
    // as 46.
    figures.progressValue = formattedPlural("%lld percent", static_cast<std::uint64_t>(whole(figures.overall * 100)), {whole(figures.overall * 100)});
    return figures;
}

BenchRunning::BenchRunning(std::shared_ptr<BenchmarkModel> model, const DriveSummary& drive, const Palette& palette,
                           bool dark, bool reduceMotion, QWidget* parent)
    : QWidget(parent), model_(std::move(model)), drive_(drive), palette_(palette), dark_(dark),
      reduceMotion_(reduceMotion), speed_(0, [this] { update(); }), top_(100, [this] { update(); }),
      overall_(0, [this] { update(); }), speedText_(true, [this] { update(); }), runText_(false, [this] { update(); })
{
    setObjectName("benchRunning");
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    for (auto& average : averages_) {
        average = std::make_unique<AnimatedValue>(0, [this] {
            // The averages are created one by one before the tiles exist. Leaving early here keeps
            // a callback from reading entries of averages_ that are still null.
            if (!tiles_) return;
            BenchTiles::Values values{};
            // One average has moved, but the tile row takes all four at once, so the current value
            // of each is read again.
            for (int i = 0; i < 4; ++i) values[std::size_t(i)] = averages_[std::size_t(i)]->value();
            BenchTiles::Modes modes{};
            for (int i = 0; i < 4; ++i) {
                modes[std::size_t(i)] = i == figures_.test ? BenchTile::Mode::measuring : BenchTile::Mode::waiting;
            }
            tiles_->set(modes, values, figures_.tileScale);
        });
    }
    // Placeholder modes and values; the refresh below replaces them before the constructor
    // returns. The widget is the parent and so owns the row.
    tiles_ = new BenchTiles({}, {}, 100, palette_, this);
    tiles_->setObjectName("tiles");
    // The first figures are set without motion, so the view does not open by counting up from
    // zero.
    refresh(false);
    // ranAt feeds none of the figures, so it causes no refresh. With reduced motion, changes jump
    // to their new values.
    observer_ = model_->observe([this](BenchmarkModel::Property property) {
        if (property != BenchmarkModel::Property::ranAt) refresh(!reduceMotion_);
    });
}

// The observer holds a bare this, so it must be removed before the widget goes. The shared pointer
// keeps the model alive until then.
BenchRunning::~BenchRunning() { model_->unobserve(observer_); }

// Brings the whole view in line with the model: figures first, then the animated values, the
// tiles, the accessible texts and the layout.
void BenchRunning::refresh(bool animate)
{
    // Must come before the values move, because the averages' callbacks read the test and the tile
    // scale from figures_.
    figures_ = RunFigures::of(model_->phase(), model_->live(), model_->peak(), model_->runs(), drive_.ceilingMBps);
    const auto move = [animate](AnimatedValue& value, double target, Motion::Spring spring) {
        // Compares with the target, not the value on its way there, so a refresh that changes
        // nothing does not restart a spring in motion.
        if (value.target() == target) return;
        if (animate) value.animateTo(target, spring);
        else value.set(target);
    };
    const double mbps = model_->live().mbps;
    move(speed_, mbps, Motion::snappy);
    // The figures roll with each new sample and each new run, keyed by what they show.
    speedText_.show(q(DriveKit::LocalFormat::count(whole(mbps))), std::isfinite(mbps) ? mbps : 0, animate);
    runText_.show(q(figures_.runLine), figures_.run, animate);
    move(top_, figures_.dialTop, Motion::smooth);
    move(overall_, figures_.overall, Motion::slow);
    for (int i = 0; i < 4; ++i) move(*averages_[std::size_t(i)], figures_.averages[std::size_t(i)], Motion::slow);
    BenchTiles::Values values{};
    BenchTiles::Modes modes{};
    for (int i = 0; i < 4; ++i) {
        values[std::size_t(i)] = averages_[std::size_t(i)]->value();
        modes[std::size_t(i)] = i == figures_.test ? BenchTile::Mode::measuring : BenchTile::Mode::waiting;
    }
    // Set directly as well, since the measured test or the scale can change while no average does,
    // and then no average callback would run.
    tiles_->set(modes, values, figures_.tileScale);
    setAccessibleName(q(figures_.runLine));
    setAccessibleDescription(q(figures_.measuring + " " + figures_.counts));
    updateGeometry();
    update();
}

// Height of the tip wrapped to the width. The very tall rectangle leaves the height unbounded, and
// the width is held at 1 or more for narrow views. Font and text must match those at the end of
// paintEvent.
double BenchRunning::tipHeight(double width) const
{
    const QFontMetricsF metrics(tipFont());
    return metrics
        .boundingRect(QRectF(0, 0, std::max(1.0, width), 1e6), Qt::TextWordWrap,
                      q(text("Copying to or from this drive while it runs lowers the numbers.")))
        .height();
}

// Adds up the rows in the order paintEvent draws them: top margin 8, run line, sentence, test
// list, the bar of 4 with 8 below it, counts, tip. The numbers between are the gaps after each
// row.
double BenchRunning::columnHeight(double width) const
{
    const double runLine = QFontMetricsF(Fonts::system(22, FontWeight::light)).height();
    const double sentence = QFontMetricsF(Fonts::system(13.5, FontWeight::regular)).height();
    const double list = QFontMetricsF(Fonts::system(12, FontWeight::regular)).height();
    const double counts = QFontMetricsF(tipFont()).height();
    return 8 + runLine + 6 + sentence + 14 + list + 14 + 4 + 8 + counts + 12 + tipHeight(width);
}

// The dial and the column stand side by side, so the taller one decides where the tiles begin.
int BenchRunning::heightForWidth(int width) const
{
    const double column = width - SpeedDial::width - dialGap;
    const double top = std::max(SpeedDial::height, columnHeight(column));
    return int(std::ceil(top + tilesGap + tiles_->heightForWidth(width)));
}

QSize BenchRunning::sizeHint() const { return QSize(700, heightForWidth(700)); }

void BenchRunning::resizeEvent(QResizeEvent*)
{
    const double column = width() - SpeedDial::width - dialGap;
    const double top = std::max(SpeedDial::height, columnHeight(column));
    // Uses the same top as heightForWidth. As the tiles' height is a whole number, rounding up
    // before or after adding it gives the same bottom edge.
    tiles_->setGeometry(0, int(std::ceil(top + tilesGap)), width(), tiles_->heightForWidth(width()));
}

void BenchRunning::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const RunFigures& f = figures_;
    const double live = speed_.value();
    // Laid out from the leading edge, as the invitation and the finish are:
    // the dial there, the column beside it, the tests in running order and
    // the progress filling from it. Words, figures, the dial and the check
    // marks read the right way.
    Mirror::mirrorShapes(painter, *this);

    // The dial with the live speed.
    SpeedDial dial{live, top_.value(), std::nullopt, model_->peak(), 0, palette_, dark_, {}};
    if (drive_.ceilingMBps) dial.ceiling = static_cast<double>(*drive_.ceilingMBps);
    auto readout = DialReadout::standard(
        speedText_.text(), DialReadout::speedCaption(f.test), palette_);
    readout.rollingNumber = &speedText_;
    // The lambda refers to the local readout, so the dial must be painted before this function
    // returns.
    dial.readout = [&readout](QPainter& p, const QPointF& centre, double room) { readout.paint(p, centre, room); };
    Mirror::readable(painter, 0, SpeedDial::width, [&] { dial.paint(painter); });

    // The column beside it.
    const double left = SpeedDial::width + dialGap;
    const double column = width() - left;
    double y = 8;
    const QString runLine = runText_.text();
    const QFont runFont = Fonts::oneWeight(Fonts::system(22, FontWeight::light), runLine);
    const QFontMetricsF runMetrics(runFont);
    painter.setFont(runFont);
    painter.setPen(palette_.ink);
    const double runWidth = runMetrics.horizontalAdvance(runLine);
    Mirror::readable(painter, left, left + runWidth,
                     [&] { runText_.paint(painter, QPointF(left, y + runMetrics.ascent())); });
    // The pips, on the run line's baseline, each filling from its leading end.
    double pipX = left + runWidth + 14;
    // Centres the pip, 4 high, on the middle of the lowercase letters: half the x-height above the
    // baseline, then 2 more for half its own height.
    const double pipY = y + runMetrics.ascent() - runMetrics.xHeight() / 2 - 2;
    for (int pip = 0; pip < runs; ++pip) {
        // Worked out again from the animated progress instead of taken from f.pips, so the pips
        // glide together with the bar below.
        const double fill = std::clamp(overall_.value() * runs - pip, 0.0, 1.0);
        QPainterPath track;
        track.addRoundedRect(QRectF(pipX, pipY, 18, 4), 2, 2);
        painter.fillPath(track, palette_.inkFaint);
        if (fill > 0) {
            QPainterPath filled;
            filled.addRoundedRect(QRectF(pipX, pipY, 18 * fill, 4), 2, 2);
            painter.fillPath(filled, palette_.ink);
        }
        pipX += 18 + 4;
    }
    y += runMetrics.height() + 6;

    const QFont sentenceFont = Fonts::system(13.5, FontWeight::regular);
    const QFontMetricsF sentenceMetrics(sentenceFont);
    painter.setFont(sentenceFont);
    painter.setPen(palette_.ink2);
    Mirror::drawText(painter, QPointF(left, y + sentenceMetrics.ascent()), q(f.measuring));
    y += sentenceMetrics.height() + 14;

    // The tests in running order.
    double x = left;
    for (int place = 0; place < 4; ++place) {
        const int test = Bench::order[std::size_t(place)];
        const auto entry = f.entries[std::size_t(place)];
        const QFont font = Fonts::system(12, entry == RunFigures::Entry::measuring ? FontWeight::semibold : FontWeight::regular);
        const QFontMetricsF metrics(font);
        // The three marks differ in size but share one centre, x + 5 across and this line down:
        // the check is 10 wide, the pointer 8 and the ring 6 plus its pen.
        const double middle = y + metrics.height() / 2;
        if (entry == RunFigures::Entry::done) {
            Mirror::readable(painter, x, x + 10,
                             [&] { Symbols::paint(painter, "checkmark", QRectF(x, middle - 5, 10, 10), palette_.ink2); });
        } else if (entry == RunFigures::Entry::measuring) {
            // The pointer points at its name, whichever side that is.
            paintPointer(painter, QRectF(x + 1, middle - 4, 8, 8), palette_.orange, true);
        } else {
            painter.setPen(QPen(palette_.ink3, 1));
            painter.setBrush(Qt::NoBrush);
            painter.drawEllipse(QRectF(x + 1.5 + 0.5, middle - 3.5 + 0.5, 6, 6));
        }
        painter.setFont(font);
        painter.setPen(entry == RunFigures::Entry::done ? palette_.ink2
                       : entry == RunFigures::Entry::measuring ? palette_.ink
                                                               : palette_.ink3);
        const QString name = q(BenchVerdict::shortName(test));
        Mirror::drawText(painter, QPointF(x + 15, y + metrics.ascent()), name);
        // The name is measured in its own weight, so the semibold one pushes the following names
        // along and nothing overlaps.
        x += 15 + metrics.horizontalAdvance(name) + 14;
    }
    // Uses the regular weight whichever entry came last, as columnHeight does.
    y += QFontMetricsF(Fonts::system(12, FontWeight::regular)).height() + 14;

    // The progress of the whole benchmark.
    QPainterPath track;
    track.addRoundedRect(QRectF(left, y, column, 4), 2, 2);
    painter.fillPath(track, palette_.inkFaint);
    const auto ramp = SpeedDial::rampColors(palette_, dark_);
    // The gradient spans the whole column, not the filled part, so a colour belongs to a fixed
    // point of progress and the later ones appear only as the bar grows.
    QLinearGradient gradient(QPointF(left, 0), QPointF(left + column, 0));
    gradient.setColorAt(0, ramp[0]);
    gradient.setColorAt(0.5, ramp[1]);
    gradient.setColorAt(1, ramp[2]);
    QPainterPath fill;
    // At least 4 wide, the bar's height, so the rounded ends still form a dot at the start. In a
    // column of 400, a progress of 0.005 would be 2 wide and is drawn as 4.
    fill.addRoundedRect(QRectF(left, y, std::max(4.0, column * std::clamp(overall_.value(), 0.0, 1.0)), 4), 2, 2);
    painter.fillPath(fill, gradient);
    y += 4 + 8;

    const QFont countsFont = tipFont();
    const QFontMetricsF countsMetrics(countsFont);
    painter.setFont(countsFont);
    painter.setPen(palette_.ink3);
    Mirror::drawText(painter, QPointF(left, y + countsMetrics.ascent()), q(f.counts));
    if (!f.peak.empty()) {
        const QString peak = q(f.peak);
        // Ends at the column's trailing edge, on the same baseline as the counts.
        Mirror::drawText(painter, QPointF(left + column - countsMetrics.horizontalAdvance(peak), y + countsMetrics.ascent()),
                         peak);
    }
    y += countsMetrics.height() + 12;
    // Wraps to the width tipHeight measured with, and gets 2 more in height as slack for the last
    // line.
    Mirror::drawText(painter, QRectF(left, y, column, tipHeight(column) + 2), Qt::TextWordWrap,
                     q(text("Copying to or from this drive while it runs lowers the numbers.")));
}

} // namespace Pelloran
