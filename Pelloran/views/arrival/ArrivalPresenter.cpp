#include "Pelloran/views/arrival/ArrivalPresenter.h"

#include "Pelloran/views/window/PanelMotion.h"
#include "Pelloran/views/window/RoundedWindowShape.h"

#include "Pelloran/views/kit/ReducedMotion.h"

#include <QtCore/QEasingCurve>
#include <QtCore/QParallelAnimationGroup>
#include <QtCore/QPointer>
#include <QtCore/QPropertyAnimation>
#include <QtWidgets/QApplication>
#include <QtWidgets/QVBoxLayout>
#include <QtWidgets/QWidget>

namespace Pelloran {

namespace {

// A panel the user opened: the tray panel, the notification question, a
// share panel, a question that waits for an answer (a floating or dialog
// window that takes clicks; the guide's curtains take none). It is the
// user's newest business: the card never covers it.
bool isOpenPanel(const QWidget& window, const QWidget& card)
{
    if (&window == &card || !window.isWindow() || !window.isVisible()) return false;
    if (window.windowFlags().testFlag(Qt::WindowTransparentForInput)) return false;
    const Qt::WindowType kind = window.windowType();
    return kind == Qt::Tool || kind == Qt::Dialog;
}

// Puts the panels the user has open back above the card, after the card
// was mapped or raised.
void keepUnderOpenPanels(const QWidget& card)
{
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (isOpenPanel(*window, card)) window->raise();
    }
}

// Raises the card over each of the application's ordinary windows (the main
// window) that comes up, or is brought forward, while it is shown. "Stays on
// top" is only a wish to a window manager; a desktop without one stacks the
// window mapped or raised last on top, and the main window opened after the
// card, or brought forward by a second launch, the tray's Open, a link or a
// notification, would hide it. A panel the user opens is not such a window:
// the card stays under it, and under those still open when it goes up.
class StaysAbove final : public QObject {
public:
    explicit StaysAbove(std::function<QWidget*()> panel) : panel_(std::move(panel)) { qApp->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Shown, raised (every raise of a window tells it of its new place
        // in the stack), or made the active window.
        const QEvent::Type type = event->type();
        if (type != QEvent::Show && type != QEvent::ZOrderChange && type != QEvent::WindowActivate) return false;
        auto* window = qobject_cast<QWidget*>(watched);
        QWidget* panel = panel_();
        if (!window || !panel || window == panel || !window->isWindow() || !panel->isVisible()) return false;
        // Menus and tips close by themselves; panels and dialogs stay above the card.
        if (window->windowType() != Qt::Window) return false;
        // Once the window is mapped or restacked, so the card goes over it.
        QTimer::singleShot(0, panel, [panel] {
            panel->raise();
            keepUnderOpenPanels(*panel);
        });
        return false;
    }

private:
    std::function<QWidget*()> panel_;
};

} // namespace

ArrivalPresenter::ArrivalPresenter(Environment environment)
    : environment_(std::move(environment)), staysAbove_(std::make_unique<StaysAbove>([this] { return panel_.data(); }))
{
    hideTimer_.setSingleShot(true);
}

ArrivalPresenter::~ArrivalPresenter() { release(); }

void ArrivalPresenter::release()
{
    hideTimer_.stop();
    hideTimer_.disconnect();
    delete panel_.data();
}

QRect ArrivalPresenter::placement(const QRect& visible, QSize size, int margin)
{
    const int right = visible.x() + visible.width() + margin - 14;
    const int top = visible.y() - margin + 6;
    return QRect(right - size.width(), top, size.width(), size.height());
}

bool ArrivalPresenter::isVisible() const { return panel_ && presented_ && (steppedAside_ || panel_->isVisible()); }

std::optional<QRect> ArrivalPresenter::panelFrame() const
{
    if (!isVisible() || steppedAside_) return std::nullopt;
    return frame_;
}

void ArrivalPresenter::tellMoved() const
{
    if (environment_.moved) environment_.moved();
}

void ArrivalPresenter::show(const DriveSummary& drive, const StoreArrival& arrival, DriveStore& store,
                            std::function<void()> open)
{
    ++generation_;
    hideTimer_.stop();
    hideTimer_.disconnect();
    // A desktop that draws no translucency gets the plain card; the panel is
    // made anew when the desktop changed since it was made.
    const bool translucent = !environment_.translucency || environment_.translucency();
    if (panel_ && panel_->testAttribute(Qt::WA_TranslucentBackground) != translucent) {
        delete panel_.data();
        presented_ = false;
    }
    if (!panel_) makePanel(translucent);
    // A new card for every arrival: nothing carries over between drives.
    auto* layout = panel_->layout();
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (item->widget()) item->widget()->deleteLater();
        delete item;
    }
    // An older slide or fade still running would carry the panel off the
    // place this card takes (a fade out ends 24 pt to the right).
    PanelMotion::stop(*panel_);
    ArrivalCard::Actions actions;
    actions.dismiss = [this, &store] { hide(&store); };
    actions.open = [this, &store, open](const DriveSummary& live) {
        store.chooseDrive(live);
        if (open) open();
        hide(&store);
    };
    actions.resized = [this](QSize size) { resize(size); };
    actions.pointer = environment_.pointer;
    // The note that the drive did not come back comes long after the
    // arrival (the check, then the wait for the drive): the automatic hide
    // counts again from it, so the note stays readable.
    actions.noteShown = [this] {
        if (hideTimer_.isActive()) startAutoHide();
    };
    const ColorScheme scheme = environment_.scheme ? environment_.scheme() : ColorScheme::dark;
    card_ = new ArrivalCard(drive, arrival.autoRead, store, actions, scheme, panel_);
    card_->setShadowed(translucent);
    layout->addWidget(card_);

    const auto visible = environment_.visibleArea ? environment_.visibleArea() : std::nullopt;
    if (!visible) return; // nothing to show it on: no slide, no automatic hide
    visible_ = *visible;
    // The card's own height, as its last layout fixed it.
    const QSize size(ArrivalCard::cardWidth + 2 * card_->margin(), card_->minimumHeight());
    const QRect target = placement(visible_, size, card_->margin());
    frame_ = target;
    presented_ = true;
    // Whatever an earlier guide left: the card takes clicks unless the guide is up now.
    panel_->setWindowFlag(Qt::WindowTransparentForInput, steppedAside_);
    const double opacity = steppedAside_ ? 0.0 : 1.0;
    if (steppedAside_) {
        // Held hidden, not only transparent: without a compositing window
        // manager an X11 window shows at full opacity whatever it is asked.
        panel_->setGeometry(target);
        panel_->setWindowOpacity(0);
        panel_->hide();
    } else if (reducesMotion()) {
        panel_->setGeometry(target);
        panel_->setWindowOpacity(opacity);
        panel_->show();
    } else {
        PanelMotion::slideIn(*panel_, target, opacity);
    }
    // Mapped last, the card would lie over a panel the user has open.
    if (!steppedAside_) keepUnderOpenPanels(*panel_);
    QObject::connect(&hideTimer_, &QTimer::timeout, panel_, [this, &store] { hide(&store); });
    startAutoHide();
    tellMoved();
}

void ArrivalPresenter::startAutoHide()
{
    hideTimer_.start(autoHideMilliseconds);
    hideDue_ = QDeadlineTimer(autoHideMilliseconds);
}

std::optional<qint64> ArrivalPresenter::autoHideDue() const
{
    if (!hideTimer_.isActive()) return std::nullopt;
    return hideDue_.deadline();
}

void ArrivalPresenter::makePanel(bool translucent)
{
    panel_ = new QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus);
    if (translucent) panel_->setAttribute(Qt::WA_TranslucentBackground);
    else new RoundedWindowShape(*panel_, ArrivalCard::cornerRadius);
    panel_->setAttribute(Qt::WA_ShowWithoutActivating);
    panel_->setAttribute(Qt::WA_QuitOnClose, false);
    panel_->setObjectName(QStringLiteral("arrival-card"));
    auto* layout = new QVBoxLayout(panel_);
    layout->setContentsMargins(0, 0, 0, 0);
}

void ArrivalPresenter::hide(DriveStore* store)
{
    ++generation_;
    hideTimer_.stop();
    if (store) store->setArrival(std::nullopt);
    if (!isVisible()) return;
    presented_ = false;
    tellMoved();
    if (!panel_->isVisible()) return; // held hidden under the guide
    fadeOut(160, true);
}

void ArrivalPresenter::fadeOut(int milliseconds, bool moveAway)
{
    if (reducesMotion()) {
        if (moveAway) panel_->hide();
        else panel_->setWindowOpacity(0);
        return;
    }
    QPointer<QWidget> panel = panel_;
    const std::uint64_t generation = generation_;
    const auto frame = moveAway ? std::optional<QRect>(panel_->geometry().translated(slide, 0)) : std::nullopt;
    auto* fade = PanelMotion::animate(*panel_, frame, 0, milliseconds, false);
    QObject::connect(fade, &QAbstractAnimation::finished, panel_, [this, panel, generation, moveAway] {
        // A show or a step back that came after this fade began wins.
        if (!panel || generation != generation_ || !moveAway) return;
        panel->hide();
    });
}

void ArrivalPresenter::resize(QSize size)
{
    if (!isVisible()) return;
    // The card's place for its new size, not the frame of this moment, which
    // a slide in progress holds to the right of it; a slide in progress ends there.
    const QRect frame = placement(visible_, size, card_ ? card_->margin() : ArrivalCard::shadowMargin);
    if (frame.height() != frame_.height()) {
        frame_ = frame;
        tellMoved();
    }
    if (PanelMotion::retarget(*panel_, frame)) return;
    const QRect current = panel_->geometry();
    if (frame.height() == current.height()) return; // a change of width alone is not applied
    if (reducesMotion()) {
        panel_->setGeometry(frame);
        return;
    }
    auto* move = new QPropertyAnimation(panel_, "geometry", panel_);
    move->setDuration(300);
    move->setEasingCurve(PanelMotion::curve());
    move->setEndValue(frame);
    move->start(QAbstractAnimation::DeleteWhenStopped);
}

void ArrivalPresenter::stepAside(bool on)
{
    // Kept even while no card is up, so a card shown under the guide stays aside
    // and one shown after it takes clicks again.
    const bool changed = steppedAside_ != on;
    steppedAside_ = on;
    if (!panel_ || !presented_) return;
    ++generation_;
    const std::uint64_t generation = generation_;
    // The fade that hid it (or a slide it hid during) ends where it is: the
    // card comes back at its place, whatever an older motion was heading to.
    PanelMotion::stop(*panel_);
    panel_->setWindowFlag(Qt::WindowTransparentForInput, on);
    // Changing a window flag hides the window; a card coming back is shown
    // again at its place, above the windows that came up meanwhile.
    if (!on && !panel_->isVisible()) {
        if (!visible_.isEmpty()) panel_->setGeometry(placement(visible_, panel_->size(), card_ ? card_->margin() : ArrivalCard::shadowMargin));
        panel_->setWindowOpacity(0);
        panel_->show();
        panel_->raise();
        keepUnderOpenPanels(*panel_);
    } else if (on && !panel_->isVisible()) {
        if (changed) tellMoved();
        return;
    }
    // The question under the card follows it: up while it steps aside, down again once it is back.
    if (changed) tellMoved();
    auto* fade = new QPropertyAnimation(panel_, "windowOpacity", panel_);
    fade->setDuration(reducesMotion() ? 0 : (on ? 160 : 300));
    fade->setEndValue(on ? 0.0 : 1.0);
    QPointer<QWidget> panel = panel_;
    // Stepped aside, the card is hidden once faded: an X11 desktop without a
    // compositor would go on showing a window of opacity 0.
    QObject::connect(fade, &QAbstractAnimation::finished, panel_, [this, panel, generation, on] {
        if (on && panel && generation == generation_) panel->hide();
    });
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}

} // namespace Pelloran
