/*
 * Shows a finished benchmark's results and plays a timed show over them. rebuild() works out the
 * verdict and a fresh results widget; showEvent() then decides from the time since the finish
 * whether the show plays, joins midway or is over. While it plays, tick() hands the results their
 * clock, and settle() ends it at infinity, the value for the final state. A model change after a
 * finished run starts the same path again.
 */
#include "Pelloran/views/benchviews/BenchFinish.h"

#include "Pelloran/views/benchviews/BenchResults.h"
#include "Pelloran/views/window/RenderRun.h"

#include <QtWidgets/QBoxLayout>

#include <chrono>
#include <cmath>
#include <limits>

namespace Pelloran {

namespace {

constexpr double infinity = std::numeric_limits<double>::infinity();

// When the model has no finish date: the distant past, so no show plays.
constexpr double distantPast = 1e12;

} // namespace

double BenchFinish::showLength(BenchVerdict::Level level)
{
    switch (level) {
    case BenchVerdict::Level::none: return 0;
    case BenchVerdict::Level::gentle: return 2.2;
    case BenchVerdict::Level::solid: return 4.0;
    case BenchVerdict::Level::jackpot: return 4.2;
    }
    return 0;
}

// With a length of 2.2, 1.5 stays 1.5, 2.2 gives infinity and -0.3 gives 0. The negated comparison
// sends a NaN to infinity too.
double BenchFinish::clockAt(double elapsedSeconds, double length)
{
    if (!(elapsedSeconds < length)) return infinity;
    return std::max(0.0, elapsedSeconds);
}

// The verdict reads the member model_, as the parameter has been moved from by then.
BenchFinish::BenchFinish(std::shared_ptr<BenchmarkModel> model, const DriveSummary& drive, const Palette& palette,
                         bool dark, bool reduceMotion, BenchViewHooks hooks, QWidget* parent)
    : QWidget(parent), model_(std::move(model)), drive_(drive), palette_(palette), dark_(dark),
      reduceMotion_(reduceMotion), hooks_(std::move(hooks)),
      verdict_(model_->runs(), drive.ceilingMBps, drive.link, model_->ranAt())
{
    setObjectName("benchFinish");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // About 60 frames a second. tick() reads the elapsed time anew, so late frames don't stretch
    // the show.
    frames_.setInterval(16);
    QObject::connect(&frames_, &QTimer::timeout, this, [this] { tick(); });
    settleTimer_.setSingleShot(true);
    QObject::connect(&settleTimer_, &QTimer::timeout, this, [this] { settle(); });
    rebuild();
    observer_ = model_->observe([this](BenchmarkModel::Property property) {
        // A newer finished run (a new finish date) starts its own show.
        if (property == BenchmarkModel::Property::ranAt || property == BenchmarkModel::Property::runs) {
            if (model_->phase().kind != BenchmarkModel::Phase::Case::done) return;
            settled_ = false;
            started_ = false;
            rebuild();
            // A visible widget gets no show event from Qt, so it is called by hand, with null to
            // skip the base class. A hidden one starts at its next real show.
            if (isVisible()) showEvent(nullptr);
        }
    });
}

BenchFinish::~BenchFinish() { model_->unobserve(observer_); }

double BenchFinish::elapsed() const
{
    const auto& ranAt = model_->ranAt();
    // A missing clock hook counts like a missing date.
    if (!ranAt || !hooks_.now) return distantPast;
    return std::chrono::duration<double>(hooks_.now() - *ranAt).count();
}

void BenchFinish::rebuild()
{
    verdict_ = BenchVerdict(model_->runs(), drive_.ceilingMBps, drive_.link, model_->ranAt());
    BenchResults::Actions actions;
    const SavedBenchmark saved = model_->savedBenchmark(drive_);
    const bool shareable =
        BenchVerdict(saved.runs, saved.ceilingMBps, saved.link, saved.date).level != BenchVerdict::Level::none;
    if (shareable && hooks_.shareControl) {
        // The lambda keeps its own copies of the hook and the saved run.
        actions.share = [share = hooks_.shareControl, saved](QWidget* parent) { return share(saved, parent); };
    }
    actions.runAgain = [this] {
        // The copy keeps the model alive through the call, even if the call destroys this view.
        auto held = model_;
        held->pickVolume(drive_);
    };
    actions.done = [this] {
        auto held = model_;
        held->close();
    };
    auto* results = new BenchResults(model_->runs(), verdict_, drive_.ceilingMBps, palette_, dark_, infinity,
                                     std::move(actions), this);
    if (results_) {
        layout()->replaceWidget(results_, results);
        results_->hide();
        results_->deleteLater();
    } else {
        layout()->addWidget(results);
    }
    results_ = results;
}

void BenchFinish::showEvent(QShowEvent* event)
{
    if (event) QWidget::showEvent(event);
    // Hiding and showing again doesn't replay the show.
    if (started_) return;
    started_ = true;
    const double length = showLength(verdict_.level);
    const double since = elapsed();
    if (since < 1 && !announced_) {
        announced_ = true;
        if (hooks_.announce) hooks_.announce(verdict_.announcement());
    }
    const bool plays = !settled_ && !reduceMotion_ && !RenderRun::active() && since < length;
    if (plays) {
        tick();
        frames_.start();
    } else {
        results_->setT(infinity);
    }
    const double remaining = length - since;
    // Runs even when nothing is animated, so settled_ gets set. A 4.0 show joined at 1.5 settles
    // after 2500 ms.
    if (remaining > 0) settleTimer_.start(int(std::ceil(remaining * 1000)));
    else settle();
}

void BenchFinish::tick()
{
    const double t = clockAt(elapsed(), showLength(verdict_.level));
    results_->setT(t);
    if (std::isinf(t)) frames_.stop();
}

void BenchFinish::settle()
{
    settled_ = true;
    frames_.stop();
    results_->setT(infinity);
}

} // namespace Pelloran
