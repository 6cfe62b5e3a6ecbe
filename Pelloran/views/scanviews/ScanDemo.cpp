/*
 * Plays an invented scan by feeding made-up reads to the engine's tally and handing its result to
 * the globe, the figures and the launcher tile. Three timers drive it: one calls step(), one
 * samples this process's own usage, and a single-shot one separates a finished run from the next
 * startRun(). They run only between showEvent and hideEvent, and running_ decides whether showing
 * the view resumes the steps or the pause. The reads are a pure function of their index, so runs
 * are alike.
 */
#include "Pelloran/views/scanviews/ScanDemo.h"

#include "DriveKit/scan/Tally.h"
#include "Pelloran/rules/catalog/PelloranText.h"
#include "Pelloran/views/kit/PaintedText.h"
#include "Pelloran/views/kit/Fonts.h"
#include "Pelloran/views/kit/Palette.h"
#include "Pelloran/rules/scan/DockProgress.h"
#include "Pelloran/rules/scan/ScanDockTile.h"
#include "Pelloran/views/scanviews/ScanGlobeView.h"
#include "Pelloran/views/scanviews/ScanStatsGrid.h"
#include "Platform/system/OwnUsage.h"

#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>

#include <algorithm>
#include <array>

namespace Pelloran {

namespace ScanDemo {

namespace {

constexpr std::array<double, 2> unreadableSpots{0.744, 0.7446};
constexpr std::array<double, 5> slowSpots{0.031, 0.505, 0.512, 0.523, 0.885};

// Truncates to a whole read index: 0.031 of 976,773 is 30,279.96, so the spot is read 30,279. One
// fraction therefore marks exactly one read.
std::int64_t spotRead(double fraction) { return static_cast<std::int64_t>(fraction * static_cast<double>(readsPlanned)); }

} // namespace

Read simulatedRead(std::int64_t read)
{
    for (const double spot : unreadableSpots) {
        if (read == spotRead(spot)) return Read{0, true, false};
    }
    const bool slow = std::any_of(slowSpots.begin(), slowSpots.end(), [read](double spot) { return read == spotRead(spot); });
    // A wrapping product: the jitter is the same on every run.
    const auto h = static_cast<std::int64_t>(static_cast<std::uint64_t>(read) * 2'654'435'761u);
    // For the planned reads h is not negative, so j lies in 0 to 999 and the speed stays within
    // half of `spread` around `base`: 423 to just under 457 MB/s for 440 and 34.
    const std::int64_t j = h % 1000;
    const double q = static_cast<double>(read) / static_cast<double>(readsPlanned);
    double base = 440;
    double spread = 34;
    if (q > 0.46 && q < 0.58) {
        base = 250;
        spread = 50;
    } else if (q > 0.58 && q < 0.61) {
        base = 320;
        spread = 40;
    }
    return Read{(static_cast<double>(j) / 1000 - 0.5) * spread + base, false, slow};
}

// The flags come before the speed, because a slow read still carries an ordinary mbps. At 440 MB/s
// a read takes 0.524288 / 440, about 1.2 ms. A speed of zero gives 0 instead of a division by
// zero.
double readSeconds(const Read& read)
{
    if (read.unreadable) return 2.0;
    if (read.slow) return 0.6;
    return read.mbps > 0 ? 0.524288 / read.mbps : 0;
}

bool isLaunch(const std::vector<std::string>& arguments)
{
    // An argument has to match as a whole: "--demo-scan=1" does not count.
    return std::find(arguments.begin(), arguments.end(), "--demo-scan") != arguments.end();
}

} // namespace ScanDemo

// Defined here so that the header needs no tally type; a shared_ptr member can be declared while
// its type is still incomplete.
struct ScanDemoView::TallyHolder {
    DriveKit::SurfaceScan::Tally tally{DriveKit::SurfaceScan::Mode::full, ScanDemo::totalBlocks, ScanDemo::blockSize,
                                       ScanDemo::readsPlanned, ScanDemo::regions};
};

ScanDemoView::ScanDemoView(ColorScheme scheme, Services services, QWidget* parent)
    : QWidget(parent), services_(std::move(services)), result_(DriveKit::SurfaceScan::Mode::full)
{
    setObjectName("scanDemo");
    const Palette palette(scheme);
    setAutoFillBackground(true);
    QPalette colours = this->palette();
    colours.setColor(QPalette::Window, palette.window);
    colours.setColor(QPalette::WindowText, palette.ink);
    setPalette(colours);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(30, 44, 30, 30);
    row->setSpacing(26);
    globe_ = new ScanGlobeView(result_, true, true, scheme, this);
    globe_->setFixedSize(330, 330);
    row->addWidget(globe_, 0, Qt::AlignTop);
    auto* column = new QWidget(this);
    column->setFixedWidth(412);
    auto* stack = new QVBoxLayout(column);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(18);
    grid_ = new ScanStatsGrid(result_, true, scheme, column);
    usageView_ = new ScanUsageView(usage_, scheme, column);
    stack->addWidget(grid_);
    stack->addWidget(usageView_);
    stack->addWidget(new ScanLegend(scheme, column));
    auto* caption = new QLabel(PaintedText::qs(text("Simulated drive \u00b7 no drive is read \u00b7 about 20\u00d7 real speed")), column);
    caption->setTextFormat(Qt::PlainText);
    caption->setFont(Fonts::system(11, FontWeight::regular));
    QPalette captionColours = caption->palette();
    captionColours.setColor(QPalette::WindowText, palette.ink3);
    caption->setPalette(captionColours);
    stack->addWidget(caption);
    stack->addStretch(1);
    row->addWidget(column, 0, Qt::AlignTop);

    // The timers are only set up here; showEvent starts them.
    steps_.setInterval(ScanDemo::stepMilliseconds);
    connect(&steps_, &QTimer::timeout, this, [this] { step(); });
    usageTimer_.setInterval(1000);
    connect(&usageTimer_, &QTimer::timeout, this, [this] { sampleUsage(); });
    pause_.setSingleShot(true);
    pause_.setInterval(ScanDemo::pauseMilliseconds);
    connect(&pause_, &QTimer::timeout, this, [this] {
        startRun();
        steps_.start();
    });
    // Has to come last: startRun() passes the result to globe_ and grid_, which must exist by
    // then.
    startRun();
}

// A fresh holder drops all that the last run recorded. The step timer is left alone, so the caller
// starts it where needed.
void ScanDemoView::startRun()
{
    tally_ = std::make_shared<TallyHolder>();
    result_ = tally_->tally.result();
    running_ = true;
    step_ = 0;
    done_ = 0;
    simulated_ = 0;
    if (services_.scanRunning) services_.scanRunning();
    globe_->setResult(result_, true);
    grid_->setResult(result_, true);
}

void ScanDemoView::step()
{
    // After the last step further calls do nothing until startRun().
    if (!running_) return;
    ++step_;
    // Worked out from the step number rather than added up, so rounding does not pile up: step 1
    // ends at read 406, step 2 at 813, and step 2400 at exactly 976,773.
    const std::int64_t target = static_cast<std::int64_t>(step_) * ScanDemo::readsPlanned / ScanDemo::stepsPerRun;
    for (std::int64_t i = done_; i < target; ++i) {
        const auto read = ScanDemo::simulatedRead(i);
        const double seconds = ScanDemo::readSeconds(read);
        // The tally gets no slow flag, just the time taken; an unreadable read is passed as no
        // byte count.
        tally_->tally.record(i, static_cast<std::uint64_t>(i * ScanDemo::blocksPerRead),
                             read.unreadable ? std::nullopt : std::optional<std::int64_t>(524'288), seconds);
        simulated_ += seconds;
    }
    done_ = target;
    result_ = tally_->tally.result();
    // The duration shown is the sum of the invented read times, not the time the demonstration has
    // been running.
    result_.seconds = simulated_;
    if (services_.tile) services_.tile->set(DockProgress(result_));
    if (step_ >= ScanDemo::stepsPerRun) {
        running_ = false;
        steps_.stop();
        if (services_.tile) services_.tile->show(DockProgress(result_));
        // A run finished while hidden, by a direct call, starts no pause; showEvent does that
        // later.
        if (isVisible()) pause_.start();
    }
    globe_->setResult(result_, running_);
    grid_->setResult(result_, running_);
}

// CPU time over wall time between two samples, in percent of one core: 0.5 s of CPU in 1 s gives
// 50, and several busy cores can pass 100. The first sample just sets the baseline, as does one
// 0.2 s or less after the last. A failed reading leaves the baseline as it was.
void ScanDemoView::sampleUsage()
{
    const auto current = Platform::OwnUsage::read();
    if (!current) return;
    if (previous_ && current->wallSeconds - previous_->wallSeconds > 0.2) {
        usage_.append((current->cpuSeconds - previous_->cpuSeconds) / (current->wallSeconds - previous_->wallSeconds) * 100,
                      current->footprint);
        usageView_->setUsage(usage_);
    }
    previous_ = Reading{current->cpuSeconds, current->wallSeconds};
}

void ScanDemoView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A new baseline, so that the time spent hidden is not averaged into the next sample.
    if (const auto now = Platform::OwnUsage::read()) previous_ = Reading{now->cpuSeconds, now->wallSeconds};
    usageTimer_.start();
    // An unfinished run goes on from its step; a finished one waits the full pause again.
    if (running_) steps_.start();
    else pause_.start();
}

void ScanDemoView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    steps_.stop();
    usageTimer_.stop();
    pause_.stop();
}

} // namespace Pelloran
