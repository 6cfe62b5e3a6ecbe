/*
 * Walks the user through handing a drive over, with a small floating window and dimming curtains
 * behind it. The run's steps come in through update: the waiting step builds or reuses the window,
 * and later ones change the guide's phase, lower the curtains or close it. key_ holds the drive
 * being guided, so reading and returning steps and the end of a run count only for that drive.
 * Once the window is up, a timer polls for the accessory menu and a click watch listens for
 * mouse-downs; either can lower the curtains. close fades the window and keeps it for reuse, while
 * release deletes it at once.
 */
#include "Pelloran/views/arrival/AssignPresenter.h"

#include "Pelloran/views/arrival/ArrivalPresenter.h"
#include "Pelloran/views/kit/ReducedMotion.h"
#include "Pelloran/views/window/RoundedWindowShape.h"

#include <QtCore/QParallelAnimationGroup>
#include <QtCore/QPropertyAnimation>
#include <QtGui/QCursor>
#include <QtGui/QPainter>
#include <QtGui/QRadialGradient>
#include <QtWidgets/QApplication>
#include <QtWidgets/QVBoxLayout>

namespace Pelloran {

namespace {

// A single Bézier segment from the implied start (0, 0) to (1, 1), where an easing curve has to
// end. The first control point, 0.9 up at 0.2 across, makes motion start fast and settle slowly.
QEasingCurve guideCurve()
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0.2, 0.9), QPointF(0.25, 1.0), QPointF(1.0, 1.0));
    return curve;
}

// No start value is set, so a motion begins at whatever the property holds now and can take over
// from a half-finished one. Reduced motion shortens it to 0 ms but keeps the end value and the
// call to done. The window is both parent and connection context: if it is deleted, the animation
// and done go with it.
void animate(QWidget* window, const char* property, const QVariant& end, int milliseconds,
             std::function<void()> done = {})
{
    auto* animation = new QPropertyAnimation(window, property, window);
    animation->setDuration(reducesMotion() ? 0 : milliseconds);
    animation->setEasingCurve(guideCurve());
    animation->setEndValue(end);
    if (done) QObject::connect(animation, &QAbstractAnimation::finished, window, std::move(done));
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

// A screen dimmed outside its menu-bar strip; the main screen's is lit
// towards its top right corner.
class Curtain : public QWidget {
public:
    explicit Curtain(bool lit)
        : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus |
                               Qt::WindowTransparentForInput),
          lit_(lit)
    {
        setAttribute(Qt::WA_TranslucentBackground);
        setAttribute(Qt::WA_ShowWithoutActivating);
        // A curtain still up must not keep the application running once its last ordinary window
        // closes.
        setAttribute(Qt::WA_QuitOnClose, false);
        setObjectName(QStringLiteral("hand-over-curtain"));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        AssignPresenter::paintCurtain(painter, QRectF(rect()), lit_);
    }

private:
    bool lit_;
};

} // namespace

void AssignPresenter::paintCurtain(QPainter& painter, const QRectF& area, bool lit)
{
    if (!lit) {
        painter.fillRect(area, QColor::fromRgbF(0, 0, 0, 0.52f));
        return;
    }
    // For a 1920 by 1055 area at the origin the centre is (1766.4, 0) and the radius 1536. Black
    // rises from 16 % there to 52 % at the radius and stays at 52 % beyond, matching the unlit
    // curtains.
    QRadialGradient glow(QPointF(area.left() + area.width() * 0.92, area.top()), 0.8 * std::max(area.width(), area.height()));
    glow.setColorAt(0, QColor::fromRgbF(0, 0, 0, 0.16f));
    glow.setColorAt(1, QColor::fromRgbF(0, 0, 0, 0.52f));
    painter.fillRect(area, glow);
}

AssignPresenter::AssignPresenter(Environment environment) : environment_(std::move(environment))
{
    watcher_.setInterval(150);
    QObject::connect(&watcher_, &QTimer::timeout, [this] { watch(); });
}

AssignPresenter::~AssignPresenter() { release(); }

void AssignPresenter::release()
{
    // Both sources of callbacks stop before the windows they act on are deleted. Deleting an empty
    // pointer does nothing, so the destructor may run this again after an explicit call.
    watcher_.stop();
    clicks_.reset();
    for (auto& curtain : curtains_) delete curtain.data();
    curtains_.clear();
    delete panel_.data();
}

bool AssignPresenter::isShown() const { return panel_ && panel_->isVisible(); }

void AssignPresenter::update(const DriveSummary& drive, USBStep step, DriveStore& store)
{
    switch (step) {
    case USBStep::unmounting: break;
    // Not checked against key_: a waiting step for another drive takes the window over.
    case USBStep::waitingForAssignment: present(drive, store); break;
    case USBStep::reading:
        if (!isGuided(drive)) break;
        guide_.setPhase(AssignGuide::Phase::received);
        lowerCurtains();
        break;
    case USBStep::returning:
        if (!isGuided(drive)) break;
        if (guide_.phase() == AssignGuide::Phase::received) {
            // The drive has been read and let go: the guide has nothing left
            // to lead to, and "Reading its health…" would no longer be true
            // through the wait for the drive's return. The card it kept aside
            // comes back with what the read found.
            close();
            break;
        }
        // Only a wait still under way turns into giving back; a guide that has timed out keeps
        // that phase.
        if (guide_.phase() != AssignGuide::Phase::waiting) break;
        guide_.setPhase(AssignGuide::Phase::givingBack);
        lowerCurtains();
        break;
    }
}

void AssignPresenter::present(const DriveSummary& drive, DriveStore& store)
{
    // The same drive waiting again keeps its window and view, with no second slide in.
    if (isShown() && isGuided(drive)) {
        guide_.setPhase(AssignGuide::Phase::waiting);
        raiseCurtains();
        return;
    }
    // Set before the window is touched: a fade out begun by close looks at key_ when it ends and
    // leaves the window up if a drive is guided again.
    key_ = drive.usbKey;
    guide_.setPhase(AssignGuide::Phase::waiting);
    AssignWindowView::Actions actions;
    // The drive is copied but the store is held by reference, so the view with these actions must
    // be gone before the store is.
    actions.cancel = [this, drive, &store] {
        store.cancelUSBRead(drive);
        close();
    };
    actions.retry = [this, drive, &store] {
        guide_.setPhase(AssignGuide::Phase::waiting);
        raiseCurtains();
        if (store.startUSBRead(drive, false)) return;
        // Nothing started (the drive is gone, or has no USB key): nothing
        // will hand it over, so the wait ends where it stood.
        guide_.setPhase(AssignGuide::Phase::timedOut);
        lowerCurtains();
    };
    actions.close = [this] { close(); };
    actions.menuBarSettings = [this] {
        lowerCurtains();
        if (environment_.openMenuBarSettings) environment_.openMenuBarSettings();
    };
    actions.resized = [this](QSize size) { resize(size); };
    // The window is made anew when the desktop's translucency changed since it was made.
    const bool translucentNow = translucent();
    if (panel_ && panel_->testAttribute(Qt::WA_TranslucentBackground) != translucentNow) delete panel_.data();
    if (!panel_) {
        panel_ = new QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
        if (translucentNow) panel_->setAttribute(Qt::WA_TranslucentBackground);
        else new RoundedWindowShape(*panel_, AssignWindowView::cornerRadius);
        panel_->setAttribute(Qt::WA_QuitOnClose, false);
        panel_->setObjectName(QStringLiteral("hand-over-guide"));
        auto* layout = new QVBoxLayout(panel_);
        layout->setContentsMargins(0, 0, 0, 0);
        // Ties the window's size to the view's size hint.
        layout->setSizeConstraint(QLayout::SetFixedSize);
    }
    auto* layout = panel_->layout();
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            // Deleting a layout item does not delete its widget. The old view lives on until the
            // event loop runs again, so it is hidden and detached to keep it out of the new
            // layout.
            widget->hide();
            widget->setParent(nullptr);
            widget->deleteLater();
        }
        delete item;
    }
    const ColorScheme scheme = environment_.scheme ? environment_.scheme() : ColorScheme::dark;
    auto* view = new AssignWindowView(drive, guide_, store, actions, scheme, panel_);
    layout->addWidget(view);
    // Lays out now instead of on a later event, before the size is read below.
    layout->activate();

    const auto screens = environment_.screens ? environment_.screens() : std::vector<std::pair<QRect, QRect>>{};
    if (screens.empty()) return; // nothing to show it on; a later presentation tries again
    const QRect visible = screens.front().second;
    const QSize size = view->sizeHint();
    // The window's top right corner. With a visible area of 1920 by 1055 at (0, 25) it is (1906,
    // 33), so a view 300 wide stands at x 1606 and slides down to its place from y 21.
    anchor_ = QPoint(visible.x() + visible.width() - 14, visible.y() + 8);
    const QRect target(anchor_.x() - size.width(), anchor_.y(), size.width(), size.height());
    if (environment_.arrival) environment_.arrival->stepAside(true);
    // This flag concerns the window making room for the accessory menu, not the plug-in card set
    // aside just above.
    steppedAside_ = false;
    raiseCurtains();
    watcher_.start();
    startWatchingClicks();
    panel_->setGeometry(target.translated(0, -12));
    panel_->setWindowOpacity(0);
    panel_->show();
    panel_->raise();
    panel_->activateWindow();
    animate(panel_, "geometry", target, 500);
    animate(panel_, "windowOpacity", 1.0, 500);
    QPointer<QWidget> alive = panel_;
    // Waits until the 500 ms entrance is over; the timer is dropped if the window is deleted
    // first.
    QTimer::singleShot(600, panel_, [this, alive] {
        if (alive) guide_.nudge();
    });
}

void AssignPresenter::finish(const DriveSummary& drive, bool timedOut)
{
    if (!isGuided(drive)) return;
    if (!timedOut) {
        close();
        return;
    }
    // A timeout leaves the window and key_ in place, so the view's retry action can go back to
    // waiting for the same drive.
    guide_.setPhase(AssignGuide::Phase::timedOut);
    lowerCurtains();
}

void AssignPresenter::close()
{
    key_.reset();
    watcher_.stop();
    clicks_.reset();
    lowerCurtains();
    // Done even when the window is not showing, so the card is not left hidden.
    if (environment_.arrival) environment_.arrival->stepAside(false);
    if (!isShown()) return;
    QPointer<QWidget> panel = panel_;
    animate(panel_, "windowOpacity", 0.0, 160, [panel, this] {
        // A presentation that came while the window faded keeps it.
        if (panel && !key_) panel->hide();
    });
}

void AssignPresenter::resize(QSize size)
{
    if (!isShown()) return;
    const QRect current = panel_->geometry();
    // The right edge stays at the anchor while the width changes. A window moved below the menu
    // keeps its present top instead of jumping back under it.
    const int top = steppedAside_ ? current.y() : anchor_.y();
    const QRect frame(anchor_.x() - size.width(), top, size.width(), size.height());
    if (frame.height() == current.height()) return;
    animate(panel_, "geometry", frame, 300);
}

void AssignPresenter::raiseCurtains()
{
    // Without translucency a curtain would black the screens out: the guide stands alone.
    if (!translucent()) {
        lowerCurtains();
        if (panel_ && panel_->isVisible()) panel_->raise();
        return;
    }
    // Curtains already up are reused and fade on from their current opacity; lowered ones have
    // left the list, so new ones are made.
    if (curtains_.empty()) {
        const auto screens = environment_.screens ? environment_.screens() : std::vector<std::pair<QRect, QRect>>{};
        for (std::size_t index = 0; index < screens.size(); ++index) {
            const auto& [frame, visible] = screens[index];
            // The strip above the visible frame (the menu bar) stays clear.
            const int topInset = std::max(0, visible.y() - frame.y());
            // The first screen is the main one, the only one lit. With a frame 1080 high at y 0
            // and a visible top of 25, the curtain starts at y 25 and is 1055 high.
            auto* curtain = new Curtain(index == 0);
            curtain->setGeometry(frame.x(), frame.y() + topInset, frame.width(), frame.height() - topInset);
            curtain->setWindowOpacity(0);
            curtains_.emplace_back(curtain);
        }
    }
    for (auto& curtain : curtains_) {
        if (!curtain) continue;
        curtain->show();
        animate(curtain, "windowOpacity", 1.0, 500);
    }
    // Curtains shown after the window would otherwise lie over it.
    if (panel_ && panel_->isVisible()) panel_->raise();
}

void AssignPresenter::lowerCurtains()
{
    // The list is emptied before the fade, so a raise during it builds fresh curtains and a second
    // lowering finds nothing to do. Each fading curtain is then deleted by its own callback,
    // later, because the animation making that call is its child.
    auto taken = std::move(curtains_);
    curtains_.clear();
    for (auto& curtain : taken) {
        if (!curtain) continue;
        QPointer<QWidget> fading = curtain;
        animate(curtain, "windowOpacity", 0.0, 300, [fading] {
            if (fading) fading->deleteLater();
        });
    }
}

// An open menu lowers the curtains, and nothing here raises them again when it closes. The window
// moves only if the menu overlaps it, and returns to the anchor afterwards. steppedAside_ makes
// each move start once, not at every 150 ms tick.
void AssignPresenter::watch()
{
    if (!isShown()) return;
    const auto menu = environment_.accessoryMenuFrame ? environment_.accessoryMenuFrame() : std::nullopt;
    if (!menu) {
        if (steppedAside_) {
            steppedAside_ = false;
            moveTop(anchor_.y());
        }
        return;
    }
    lowerCurtains();
    if (!steppedAside_ && menu->intersects(panel_->geometry())) {
        steppedAside_ = true;
        // A menu at y 25 and 300 high puts the window's top at 335.
        moveTop(menu->y() + menu->height() + 10);
    }
}

void AssignPresenter::startWatchingClicks()
{
    // A new presentation while a watch is running keeps that watch.
    if (clicks_ || !environment_.clicks) return;
    clicks_ = environment_.clicks->watch([this] {
        QMetaObject::invokeMethod(&relay_, [this] { clicked(); }, Qt::QueuedConnection);
    });
}

void AssignPresenter::clicked()
{
    if (curtains_.empty()) return;
    // The curtains let every click through; a click that went to one of our
    // own windows (the guide, the main window) is the user working with us.
    const QPoint at = QCursor::pos();
    for (const QWidget* window : QApplication::topLevelWidgets()) {
        // Curtains are among these windows and cover nearly the whole screen; unless skipped, they
        // would claim almost every click as our own.
        if (!window->isVisible() || window->windowFlags().testFlag(Qt::WindowTransparentForInput)) continue;
        if (window->frameGeometry().contains(at)) return;
    }
    lowerCurtains();
}

void AssignPresenter::moveTop(int top)
{
    if (!panel_) return;
    QRect frame = panel_->geometry();
    frame.moveTop(top);
    animate(panel_, "geometry", frame, 500);
}

std::optional<QRectF> AssignPresenter::menuWindowFrame(const std::vector<WindowInfo>& list, std::int32_t ownerPID,
                                                       double primaryHeight)
{
    for (const auto& window : list) {
        if (!window.ownerPID || static_cast<std::int32_t>(*window.ownerPID) != ownerPID) continue;
        if (!window.bounds) continue;
        const QRectF& bounds = *window.bounds;
        // Both limits are strict: a window exactly 40 high or 1000 wide is passed over. With a
        // primary height of 1080, bounds at y 25 and 300 high give a bottom-left y of 1080 - 325 =
        // 755.
        if (bounds.height() > 40 && bounds.width() < 1000) {
            return QRectF(bounds.x(), primaryHeight - (bounds.y() + bounds.height()), bounds.width(), bounds.height());
        }
    }
    return std::nullopt;
}

} // namespace Pelloran
