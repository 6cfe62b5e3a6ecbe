#include "Pelloran/views/overview/OverviewPage.h"

#include "Pelloran/rules/benchmark/BenchmarkLog.h"
#include "Pelloran/rules/benchmark/BenchmarkModel.h"
#include "Pelloran/views/kit/FocusPlace.h"
#include "Pelloran/views/kit/HealthCore.h"
#include "Pelloran/views/kit/Motion.h"
#include "Pelloran/views/kit/Tier.h"
#include "Pelloran/views/overview/DriveCards.h"
#include "Pelloran/views/overview/OverviewHero.h"
#include "Pelloran/views/window/Enter.h"
#include "Pelloran/views/window/RenderRun.h"

#include <QtCore/QTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QScrollArea>

#include <algorithm>
#include <utility>

namespace Pelloran {

namespace {

std::optional<double> scoreOf(const DriveSummary& drive)
{
    if (!drive.score) return std::nullopt;
    return static_cast<double>(*drive.score);
}

} // namespace

OverviewPage::OverviewPage(OverviewInput input, ColorScheme scheme, OverviewActions actions, QWidget* parent)
    : OverviewPage(std::move(input), scheme, std::move(actions), nullptr, parent)
{
}

OverviewPage::OverviewPage(OverviewInput input, ColorScheme scheme, OverviewActions actions,
                           std::shared_ptr<BenchmarkModel> bench, QWidget* parent)
    : QWidget(parent), input_(std::move(input)), scheme_(scheme), actions_(std::move(actions)), bench_(std::move(bench))
{
    setObjectName("overview");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (bench_) {
        shownPhase_ = static_cast<int>(bench_->phase().kind);
        benchObserver_ = bench_->observe([this](BenchmarkModel::Property property) {
            if (property == BenchmarkModel::Property::phase) benchmarkChanged();
        });
        // The saved benchmarks matter only to the row that recalls the last one.
        if (actions_.lastBenchmark) benchLog_ = bench_->log();
        if (benchLog_) logObserver_ = benchLog_->observe([this] { replaceActivity(); });
    }
    build();
}

OverviewPage::~OverviewPage()
{
    // A running benchmark keeps its model alive after the page has gone.
    if (bench_) bench_->unobserve(benchObserver_);
    if (benchLog_) benchLog_->unobserve(logObserver_);
}

void OverviewPage::benchmarkChanged()
{
    // The next test of a running benchmark is the panel's business: the card
    // changes only when the phase changes kind.
    const int phase = static_cast<int>(bench_->phase().kind);
    if (phase == shownPhase_) return;
    shownPhase_ = phase;
    replaceActivity();
}

void OverviewPage::replaceActivity()
{
    if (!activity_ || !body_) return;
    QWidget* old = activity_;
    const FocusPlace focus = FocusPlace::inside(*old);
    activity_ = makeActivityCard(input_, scheme_, actions_, bench_, body_);
    body_->layout()->replaceWidget(old, activity_);
    // The new card takes the old one's part in the entrance: still to come,
    // or under way.
    const auto waiting = std::find_if(entering_.begin(), entering_.end(),
                                      [old](const EnteringBlock& block) { return block.widget == old; });
    if (waiting != entering_.end()) {
        waiting->widget = activity_;
    } else if (auto* entrance = dynamic_cast<Enter*>(old->graphicsEffect()); entrance && enteredAt_) {
        if (entrance->opacity() < 1) new Enter(*activity_, entrance->index(), *enteredAt_);
    }
    // The new card comes on screen before the old one leaves, so the store's
    // live viewer count never falls to 0 in between.
    if (body_->isVisible()) activity_->show();
    takeOver(*activity_, *old, focus);
    old->hide();
    // The change may come from a button of the old card, still inside its
    // click: the card is taken out of the page now and deleted afterwards.
    old->setParent(nullptr);
    old->deleteLater();
}

namespace {

// Whether `inner` lies inside `outer`, across windows: a popover is a window
// of its own, which QWidget::isAncestorOf does not look past.
bool holds(const QWidget* outer, const QWidget* inner)
{
    for (const QWidget* at = inner; at && outer; at = at->parentWidget()) {
        if (at == outer) return true;
    }
    return false;
}

} // namespace

void OverviewPage::takeOver(QWidget& replacement, const QWidget& old, const FocusPlace& focus)
{
    takeTabPlace(replacement, old);
    if (focus.empty() || focus.restore(replacement)) return;
    // The control that had the focus has gone with the old block: the new block's first control takes it.
    QWidget* first = firstTabStop(replacement);
    if (!first) return;
    first->setFocus(Qt::OtherFocusReason);
    // Where the page scrolls, it shows the control, as Tab would have, once the new block is laid out.
    QTimer::singleShot(0, first, [first] {
        for (QWidget* at = first->parentWidget(); at; at = at->parentWidget()) {
            if (auto* area = qobject_cast<QScrollArea*>(at)) {
                area->ensureWidgetVisible(first);
                return;
            }
        }
    });
}

QWidget* OverviewPage::openPopover() const
{
    QWidget* popover = QApplication::activePopupWidget();
    return popover && holds(body_, popover) ? popover : nullptr;
}

void OverviewPage::setInput(OverviewInput input)
{
    // A rebuild would delete an open popover (an explanation, the score's
    // breakdown, the advice) under the reader, and the live speeds change
    // every second: while one is open only the activity card follows them,
    // and the rest of the page catches up once it closes.
    // The same drive is the same row: drives in two rows may share an id.
    const bool sameDrive = input.drive.listKey() == input_.drive.listKey();
    // Most updates bring the second's speeds and nothing else the page shows
    // differently: the card's figures change where they stand, and the page's
    // controls, its focus, what the pointer is over and anything open stay.
    if (sameDrive && differsInLiveFiguresOnly(input_, input)) {
        input_ = std::move(input);
        if (held_) {
            held_->speed = input_.speed;
            held_->peak = input_.peak;
            held_->history = input_.history;
        }
        if (activity_) showLiveFigures(*activity_, input_);
        return;
    }
    if (sameDrive) {
        // A popover of the activity card itself goes with the card.
        if (QWidget* popover = openPopover(); popover && !holds(activity_, popover)) {
            input_.speed = input.speed;
            input_.peak = input.peak;
            input_.history = input.history;
            if (!held_) {
                connect(popover, &QObject::destroyed, this, [this] {
                    if (held_) setInput(std::move(*std::exchange(held_, std::nullopt)));
                }, Qt::QueuedConnection);
            }
            held_ = std::move(input);
            replaceActivity();
            return;
        }
    }
    held_.reset();
    const auto before = input_.drive.score;
    input_ = std::move(input);
    // Another drive comes on screen with an entrance of its own.
    if (!sameDrive) enteredAt_.reset();
    // The dial is kept for the same drive so a new score moves it from the
    // score it shows; everything else is built afresh.
    const std::optional<double> shown = dial_ && sameDrive ? std::optional(dial_->face().shownScore) : std::nullopt;
    build();
    if (shown && input_.drive.score != before && !renderRun_) {
        dial_->setScore(scoreOf(input_.drive).has_value() ? std::optional(*shown) : std::nullopt);
        dial_->setScore(scoreOf(input_.drive), Motion::slow);
    }
}

void OverviewPage::build()
{
    const auto& drive = input_.drive;
    const Palette palette(scheme_);
    // The control that has the focus has it again in the new blocks.
    const FocusPlace focus = body_ ? FocusPlace::inside(*body_) : FocusPlace{};
    QWidget* const old = std::exchange(body_, nullptr);
    if (old) {
        layout()->removeWidget(old);
        dial_ = nullptr;
        activity_ = nullptr;
        entering_.clear();
    }
    body_ = new QWidget(this);
    auto* page = new QVBoxLayout(body_);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(12);
    // Each block keeps its place in the layout; the entrance only paints it.
    const auto entering = [this](QWidget* block, int index) {
        if (block) entering_.push_back({block, index});
        return block;
    };

    // Hero row: the dial and its S.M.A.R.T. mark, then the hero.
    auto* heroRow = new QHBoxLayout;
    heroRow->setSpacing(40);
    auto* dialColumn = new QVBoxLayout;
    dialColumn->setSpacing(24);
    const double size = dialSize(drive.kind);
    dial_ = new HealthCore(scoreOf(drive), signal(drive.tier, scheme_), palette, size, true, true, body_);
    dial_->setObjectName("dial");
    if (drive.score && actions_.scoreInfo) {
        if (QWidget* info = actions_.scoreInfo(drive, dial_)) {
            info->adjustSize();
            info->move(dial_->width() - info->width(), dial_->height() - info->height());
        }
    }
    entering(dial_, 0);
    dialColumn->addWidget(dial_, 0, Qt::AlignHCenter);
    auto* mark = new SmartMark(drive.smartStatus, drive.readOverHandOver(), signal(drive.tier, scheme_).color(), palette,
                               body_);
    mark->setObjectName("smartMark");
    entering(mark, 0);
    dialColumn->addWidget(mark, 0, Qt::AlignHCenter);
    heroRow->addLayout(dialColumn);
    // No alignment here: an aligned item would be sized from its hint and cut
    // a wrapped line short; the hero centres itself with stretches instead.
    heroRow->addWidget(entering(makeOverviewHero(input_, scheme_, actions_.openBackupSettings, body_, actions_.driveActions), 0), 1);
    page->addLayout(heroRow);
    page->addSpacing(28 - 12);
    if (actions_.readout) page->addWidget(entering(actions_.readout(input_, body_), 1));

    // A store screenshot shows the page's top block and readout only.
    const auto blocks = RenderRun::storeShot() ? std::vector<OverviewBlock>{} : overviewBlocks(drive, input_.heroOnly);
    for (const OverviewBlock block : blocks) {
        switch (block) {
        case OverviewBlock::hero: break;
        case OverviewBlock::volumes:
            if (actions_.volumes) page->addWidget(entering(actions_.volumes(input_, body_), 2));
            break;
        case OverviewBlock::activity:
            activity_ = makeActivityCard(input_, scheme_, actions_, bench_, body_);
            page->addWidget(entering(activity_, 2));
            break;
        case OverviewBlock::writesAndTip: {
            auto* row = new QHBoxLayout;
            row->setSpacing(12);
            auto* writes = makeWritesCard(input_, scheme_, actions_, body_);
            writes->setFixedWidth(457);
            auto* tip = makeTipCard(input_, scheme_, actions_, body_);
            tip->setFixedWidth(339);
            row->addWidget(entering(writes, 3));
            row->addWidget(entering(tip, 3));
            row->addStretch(1);
            page->addLayout(row);
            break;
        }
        case OverviewBlock::checksAndHow: {
            auto* row = new QHBoxLayout;
            row->setSpacing(12);
            row->addWidget(entering(makeChecksCard(input_, scheme_, body_), 3), 1);
            row->addWidget(entering(makeHowCard(input_, scheme_, actions_, body_), 3), 1);
            page->addLayout(row);
            break;
        }
        }
    }
    page->addStretch(1);
    static_cast<QVBoxLayout*>(layout())->addWidget(body_);
    if (isVisible()) body_->show();
    if (old) {
        takeOver(*body_, *old, focus);
        // The old blocks are taken out now and deleted on a later turn of the
        // event loop: a rebuild may come while Qt still shows or paints them.
        old->hide();
        old->setParent(nullptr);
        old->deleteLater();
    }
    enterBlocks();
}

void OverviewPage::enterBlocks()
{
    // Render runs draw the final state; a hidden page waits until it shows.
    if (renderRun_ || RenderRun::active() || !isVisible()) return;
    const auto blocks = std::move(entering_);
    entering_.clear();
    if (!enteredAt_) {
        // The drive's page comes on screen: every block enters, staggered by its index.
        enteredAt_ = animationClock().uptime();
        for (const auto& block : blocks) {
            if (block.widget) new Enter(*block.widget, block.index);
        }
        return;
    }
    // Rebuilt for the same drive: a block whose entrance is still under way
    // carries it on; one already in place is not played again.
    const double since = animationClock().secondsSince(*enteredAt_);
    for (const auto& block : blocks) {
        if (block.widget && since < Enter::endSeconds(block.index)) new Enter(*block.widget, block.index, *enteredAt_);
    }
}

void OverviewPage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    enterBlocks();
    if (renderRun_ || !dial_) return;
    // The dial counts up from 0 each time the page comes on screen.
    dial_->setScore(scoreOf(input_.drive).has_value() ? std::optional(0.0) : std::nullopt);
    QTimer::singleShot(120, dial_, [dial = dial_, score = scoreOf(input_.drive)] { dial->setScore(score, Motion::slow); });
}

} // namespace Pelloran
