/*
 * Turns reported content heights into a window geometry. A proposal becomes a target, an accepted
 * target becomes pending work, and that work runs at once or after a restartable timer and ends in
 * fitHeight, which sets or animates the frame. Whether a fit waits and eases depends on the sized
 * flag in WindowMetrics, which fitHeight itself sets.
 */
#include "Pelloran/views/window/WindowChrome.h"

#include "Pelloran/views/kit/ReducedMotion.h"
#include "Pelloran/views/window/WindowMetrics.h"

#include <QtCore/QEasingCurve>
#include <QtCore/QPropertyAnimation>
#include <QtCore/QTimer>
#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>
#include <QtWidgets/QWidget>

#include <algorithm>
#include <cmath>

namespace Pelloran {

namespace {

// Heights arrive from layout measurements; one that is not a finite number
// (a broken measurement) must never reach the window's geometry.
bool usable(double height) { return std::isfinite(height) && height > 0; }

} // namespace

WindowChrome::WindowChrome(WindowMetrics& metrics, Environment environment)
    : metrics_(metrics), environment_(std::move(environment))
{
}

// Defined here because QTimer is only declared in the header, and the unique_ptr needs the full
// type to delete it.
WindowChrome::~WindowChrome() = default;

WindowChrome& WindowChrome::shared()
{
    static WindowChrome chrome(WindowMetrics::shared());
    return chrome;
}

WindowChrome::Environment WindowChrome::hostEnvironment()
{
    Environment environment;
    environment.visibleArea = [](const QWidget& window) -> std::optional<QRect> {
        const QScreen* screen = window.screen();
        if (!screen) screen = QGuiApplication::primaryScreen();
        if (!screen) return std::nullopt;
        return screen->availableGeometry();
    };
    // The desktop's own setting, as the application keeps it.
    environment.reduceMotion = [] { return reducesMotion(); };
    return environment;
}

std::optional<double> WindowChrome::target(double pageHeight, double sidebarHeight)
{
    if (!usable(pageHeight)) return std::nullopt;
    // Rounding up keeps a fraction of a point from being cut off: a page of 712.3 gives 713, a
    // page of 300 gives 600, and a sidebar of 740 raises either to 740.
    double height = std::max(minimumHeight, std::ceil(pageHeight));
    if (usable(sidebarHeight)) height = std::max(height, std::ceil(sidebarHeight));
    return height;
}

QRect WindowChrome::fittedFrame(const QRect& frame, const std::optional<QRect>& visible, double target)
{
    if (!usable(target)) return frame;
    double height = target;
    if (visible && visible->height() > 0) height = std::min<double>(visible->height(), height);
    // Widget sizes are bounded; a taller target than any screen is capped there.
    height = std::min<double>(height, QWIDGETSIZE_MAX);
    QRect fitted(frame.x(), frame.y(), frame.width(), static_cast<int>(height));
    // In a visible area from 0 to 899, a frame at y 300 fitted to 800 would end at 1099, so it
    // moves up to y 100. The height cap above keeps this move from pushing the top out of the
    // area.
    if (visible && fitted.bottom() > visible->bottom()) fitted.moveBottom(visible->bottom());
    return fitted;
}

void WindowChrome::proposeHeight()
{
    const auto wanted = target(pageHeight_, sidebarHeight_);
    if (!wanted) return;
    // Targets are whole numbers, so a real change is at least 1 and passes; a repeated one is
    // dropped. The starting value 0 lets the first usable target through.
    if (std::abs(*wanted - targetHeight_) <= 0.5) return;
    targetHeight_ = *wanted;
    scheduleFit();
}

void WindowChrome::scheduleFit()
{
    if (pendingFit_) pendingFit_->stop();
    pendingWork_ = nullptr;
    if (!usable(targetHeight_)) return;
    QWidget* window = metrics_.window();
    if (!window) return;
    // Read before the fit runs, since fitHeight sets the flag.
    const bool animate = metrics_.sized();
    QPointer<QWidget> target(window);
    // The window may go away during the wait, hence the guarded pointer. The target height is read
    // when the work runs.
    pendingWork_ = [this, target, animate] {
        if (target) fitHeight(*target, animate, targetHeight_);
    };
    if (!animate) {
        runPendingFit();
        return;
    }
    if (!pendingFit_) {
        pendingFit_ = std::make_unique<QTimer>();
        pendingFit_->setSingleShot(true);
        QObject::connect(pendingFit_.get(), &QTimer::timeout, [this] { runPendingFit(); });
    }
    // Starting again after the stop above restarts the full 160 ms, so a burst ends in one fit.
    pendingFit_->start(static_cast<int>(debounceSeconds * 1000));
}

bool WindowChrome::hasPendingFit() const { return static_cast<bool>(pendingWork_); }

void WindowChrome::runPendingFit()
{
    if (pendingFit_) pendingFit_->stop();
    // The work is taken out and the slot cleared before it runs, so a fit scheduled from inside it
    // is not wiped afterwards.
    auto work = std::move(pendingWork_);
    pendingWork_ = nullptr;
    if (work) work();
}

void WindowChrome::fitHeight(QWidget& window, bool animate, double target)
{
    metrics_.setSized();
    // Must come before the geometry is read, or the new fit would start from a stale frame.
    if (running_) running_->stop(); // a newer fit takes over from where the window stands
    const QRect current = window.geometry();
    const QRect fitted = fittedFrame(current, environment_.visibleArea ? environment_.visibleArea(window) : std::nullopt,
                                     target);
    if (fitted == current) return;
    const bool reduce = environment_.reduceMotion && environment_.reduceMotion();
    if (animate && !reduce && window.isVisible()) {
        auto* animation = new QPropertyAnimation(&window, "geometry", &window);
        animation->setDuration(animationMilliseconds);
        QEasingCurve curve(QEasingCurve::BezierSpline);
        curve.addCubicBezierSegment(QPointF(0.2, 0.9), QPointF(0.25, 1.0), QPointF(1.0, 1.0));
        animation->setEasingCurve(curve);
        animation->setStartValue(current);
        animation->setEndValue(fitted);
        running_ = animation;
        // The animation deletes itself when it ends or is stopped, and running_ then clears
        // itself.
        animation->start(QAbstractAnimation::DeleteWhenStopped);
        return;
    }
    window.setGeometry(fitted);
}

} // namespace Pelloran
