/*
 * Shows the phase of a benchmark as one child view and swaps that view when the phase changes its
 * kind. The constructor and the model's observer both lead to showPhase(), which compares the kind
 * with the one on show, builds the next view and lets a picture of the old one fade out above it.
 * The new view enters under a graphics effect that removes itself at the end. The notices' buttons
 * call the model, and a phase change it reports comes back through the observer.
 */
#include "Pelloran/views/benchviews/BenchmarkSection.h"

#include "Pelloran/views/benchviews/BenchFinish.h"
#include "Pelloran/views/benchviews/BenchInvite.h"
#include "Pelloran/views/benchviews/BenchRunning.h"
#include "Pelloran/views/benchviews/BenchViewParts.h"
#include "Pelloran/rules/catalog/PelloranText.h"
#include "Pelloran/views/kit/AnimatedValue.h"
#include "Pelloran/views/kit/Fonts.h"
#include "Pelloran/views/kit/ReducedMotion.h"
#include "Pelloran/views/kit/ShownDrawing.h"
#include "Pelloran/views/kit/StyledButton.h"
#include "Pelloran/views/kit/TextBlock.h"
#include "Pelloran/views/window/Leaving.h"
#include "Pelloran/views/window/RenderRun.h"

#include <QtGui/QPainter>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QGraphicsEffect>

namespace Pelloran {

namespace {

// A phase view's entrance: it fades in, and (without reduced motion) rises
// the last 6 pt into place, with the smooth spring (the quick one under
// reduced motion). It takes itself off once in place.
class PhaseEntrance : public QGraphicsEffect {
public:
    // Each report from progress_ asks for a repaint, and the one that finds the animation over
    // ends the effect.
    PhaseEntrance(QWidget& widget, bool reduce)
        : QGraphicsEffect(&widget), reduce_(reduce), progress_(0, [this] {
              update();
              if (!progress_.isAnimating()) done();
          })
    {
        // Installed before the animation starts, because done() acts only on an effect the widget
        // carries; a run that ended at once would otherwise leave it in place.
        widget.setGraphicsEffect(this);
        progress_.animateTo(1, reduce ? Motion::quick : Motion::smooth);
    }

    // Makes room for the 6 pt offset at the start; without it the lowest rows of the picture could
    // be cut off during the rise.
    QRectF boundingRectFor(const QRectF& rect) const override { return rect.adjusted(0, 0, 0, 6); }

protected:
    void draw(QPainter* painter) override
    {
        auto* widget = qobject_cast<QWidget*>(parent());
        if (!widget) return;
        // Through a picture of the view, drawn as the screen draws it (in the
        // application's direction): the source drawn straight onto the screen
        // takes neither the painter's opacity nor its offset.
        const QPixmap pixmap = ShownDrawing::picture(*widget, widget->rect(), ShownDrawing::ratio(*painter));
        painter->save();
        // Halfway, at progress 0.5, the picture has half the painter's opacity and lies 3 pt below
        // its place, or exactly in place under reduced motion.
        painter->setOpacity(painter->opacity() * progress_.value());
        painter->drawPixmap(QPointF(0, reduce_ ? 0 : 6 * (1 - progress_.value())), pixmap);
        painter->restore();
    }

private:
    void done()
    {
        // The widget is the context of the queued call, so the call is dropped if the widget goes
        // first.
        if (auto* widget = qobject_cast<QWidget*>(parent()); widget && widget->graphicsEffect() == this) {
            // Removing the effect deletes it; leave the current call first.
            QMetaObject::invokeMethod(widget, [widget] { widget->setGraphicsEffect(nullptr); }, Qt::QueuedConnection);
        }
    }

    bool reduce_;
    AnimatedValue progress_;
};

} // namespace

// Lays out one row: the symbol at the top left, the texts with all the spare width, and the
// buttons at the end. Only the body text is kept in a member, since setText() changes nothing but
// that block.
BenchNotice::BenchNotice(const std::string& icon, const std::string& title, const std::string& text,
                         const Palette& palette, const std::vector<StyledButton*>& actions, QWidget* parent)
    : QWidget(parent)
{
    setObjectName("benchNotice");
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    row->addWidget(new SymbolView(icon, 17, palette.orange, this, 22), 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    auto* titleBlock = new TextBlock(q(title), Fonts::system(14, FontWeight::semibold), palette.ink, 0, this);
    titleBlock->setObjectName("title");
    texts->addWidget(titleBlock);
    text_ = new TextBlock(q(text), Fonts::system(13, FontWeight::regular), palette.ink2, 2, this);
    text_->setObjectName("text");
    texts->addWidget(text_);
    row->addLayout(texts, 1);
    row->addSpacing(12);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    for (StyledButton* button : actions) {
        // The notice becomes the parent and so the owner of each button; callers hand them over
        // without a parent.
        button->setParent(this);
        buttons->addWidget(button);
    }
    row->addLayout(buttons);
    setAccessibleName(q(title) + QLatin1Char(' ') + q(text));
}

void BenchNotice::setText(const std::string& text) { text_->setText(q(text)); }

const QString& BenchNotice::text() const { return text_->text(); }

std::string BenchmarkSection::phaseKey(const BenchmarkModel::Phase& phase)
{
    using Case = BenchmarkModel::Phase::Case;
    // There is no default case, so a compiler can warn about a new kind without a key. The return
    // after the switch covers values outside the enumeration.
    switch (phase.kind) {
    case Case::running: return "running";
    case Case::failed: return "failed";
    case Case::idle: return "idle";
    case Case::confirm: return "confirm";
    case Case::done: return "done";
    case Case::refused: return "refused";
    }
    return "idle";
}

// A given reduceMotion wins over reducesMotion(). The drive and the scheme are copied here, and
// every phase view is built from these copies.
BenchmarkSection::BenchmarkSection(std::shared_ptr<BenchmarkModel> model, const DriveSummary& drive,
                                   ColorScheme scheme, BenchViewHooks hooks, std::optional<bool> reduceMotion,
                                   QWidget* parent)
    : QWidget(parent), model_(std::move(model)), drive_(drive), scheme_(scheme), palette_(scheme),
      hooks_(std::move(hooks)), reduce_(reduceMotion.value_or(reducesMotion()))
{
    setObjectName("benchmarkSection");
    auto* layout = new QVBoxLayout(this);
    // 14 pt above the hairline, 18 pt below it.
    layout->setContentsMargins(0, 14 + 18, 0, 0);
    layout->setSpacing(0);
    // The layout must exist by now, as showPhase() adds the view to it. Calling it once directly
    // shows the present phase without waiting for a change.
    showPhase(model_->phase());
    observer_ = model_->observe([this](BenchmarkModel::Property property) {
        if (property == BenchmarkModel::Property::phase) showPhase(model_->phase());
    });
}

// The observer captures `this`, so it must go before the section does; the shared pointer keeps
// the model alive until then.
BenchmarkSection::~BenchmarkSection() { model_->unobserve(observer_); }

void BenchmarkSection::showPhase(const BenchmarkModel::Phase& phase)
{
    const std::string key = phaseKey(phase);
    if (key == shownKey_) {
        // The same kind: the view stays; a stop's text changes in place.
        if (stopped_ && phase.kind == BenchmarkModel::Phase::Case::failed) stopped_->setText(phase.reason);
        return;
    }
    // The key is empty only before the first call, so this marks the view that appears without an
    // entrance.
    const bool first = shownKey_.empty();
    shownKey_ = key;
    QWidget* old = view_;
    // Cleared before makeView(), which sets it again only for a failed phase. Otherwise it would
    // go on pointing at a view that is about to be deleted.
    stopped_ = nullptr;
    view_ = makeView(phase);
    if (old) {
        // The view that leaves and the one that enters overlap at the top
        // left while they move: a picture of the old one fades out towards
        // 6 pt below with the smooth spring (without moving, and with the
        // quick spring, under reduced motion) over the new one.
        if (leaving_) leaving_->deleteLater();
        // Started while the old view is still in the layout, with its place and size intact.
        leaving_ = Leaving::start(*old, *this, {}, {reduce_ ? Motion::quick : Motion::smooth, reduce_ ? 0.0 : 6.0, true});
        layout()->replaceWidget(old, view_ ? view_ : new QWidget(this));
        old->hide();
        old->setParent(nullptr);
        // Deleted later because the change may come from a button inside this view, whose click is
        // still being handled.
        old->deleteLater();
    } else if (view_) {
        layout()->addWidget(view_);
    }
    // A picture left from an earlier change can be older than the new view and so lie beneath it,
    // which is why this stands outside the branch above.
    if (leaving_) leaving_->raise();
    // The effect attaches itself to the view, which then owns it, so no pointer is kept here.
    if (view_ && !first && !RenderRun::active()) new PhaseEntrance(*view_, reduce_);
    // Hiding the section while idle also takes away the hairline and the 32 pt top margin.
    setVisible(phase.kind != BenchmarkModel::Phase::Case::idle);
}

QWidget* BenchmarkSection::makeView(const BenchmarkModel::Phase& phase)
{
    using Case = BenchmarkModel::Phase::Case;
    const bool dark = scheme_ == ColorScheme::dark;
    switch (phase.kind) {
    case Case::idle: return nullptr;
    case Case::confirm: return new BenchInvite(model_, drive_, palette_, dark, reduce_, this);
    case Case::running: return new BenchRunning(model_, drive_, palette_, dark, reduce_, this);
    case Case::done: return new BenchFinish(model_, drive_, palette_, dark, reduce_, hooks_, this);
    case Case::refused: {
        auto* ok = new StyledButton(q(text("benchmark.notice.ok")), ButtonStyle::secondary, false, scheme_);
        ok->setObjectName("ok");
        // The handler holds its own share of the model and does not rely on the section's members
        // during the call.
        QObject::connect(ok, &QAbstractButton::clicked, this, [model = model_] { model->dismiss(); });
        return new BenchNotice("exclamationmark.shield", text("Benchmarks are off for this drive."),
                               text("A benchmark writes to the drive, and writing to a failing drive risks your data. "
                                    "Copy your files off it first."),
                               palette_, {ok}, this);
    }
    case Case::failed: {
        auto* ok = new StyledButton(q(text("benchmark.notice.ok")), ButtonStyle::ghost, false, scheme_);
        ok->setObjectName("ok");
        QObject::connect(ok, &QAbstractButton::clicked, this, [model = model_] { model->dismiss(); });
        auto* again = new StyledButton(q(text("Try again")), ButtonStyle::secondary, false, scheme_);
        again->setObjectName("tryAgain");
        QObject::connect(again, &QAbstractButton::clicked, this,
                         [model = model_, drive = drive_] { model->pickVolume(drive); });
        // Remembered so that showPhase() can put a new reason into this same notice while the
        // phase stays failed.
        stopped_ = new BenchNotice("exclamationmark.triangle", text("The benchmark stopped."), phase.reason, palette_,
                                   {ok, again}, this);
        return stopped_;
    }
    }
    return nullptr;
}

void BenchmarkSection::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The line lies inside the top margin set in the constructor, so the 14 must match there.
    painter.fillRect(QRectF(0, 14, width(), 1), palette_.hairline);
}

} // namespace Pelloran
