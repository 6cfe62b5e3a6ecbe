#pragma once

#include <QtCore/QPointer>
#include <QtCore/QPropertyAnimation>
#include <QtCore/QRect>

#include <functional>
#include <memory>
#include <optional>

class QTimer;
class QWidget;

namespace Pelloran {

class WindowMetrics;

// Fits the main window's height to its content: the taller of the page and
// the sidebar, never below 600 pt and never beyond the screen's visible
// height. The first fit of a window runs at once; later ones wait 0.16 s so
// only the last proposal of a burst is fitted, and ease into place. One
// instance serves the process (`shared`); tests make their own. Main thread only.
class WindowChrome {
public:
    static constexpr double minimumHeight = 600;
    static constexpr double debounceSeconds = 0.16;
    static constexpr int animationMilliseconds = 500;

    struct Environment {
        // The visible frame of the window's screen, else the main screen's; none without a screen.
        std::function<std::optional<QRect>(const QWidget&)> visibleArea;
        // The desktop asks for less motion.
        std::function<bool()> reduceMotion;
    };

    explicit WindowChrome(WindowMetrics& metrics, Environment environment = hostEnvironment());
    ~WindowChrome();
    WindowChrome(const WindowChrome&) = delete;
    WindowChrome& operator=(const WindowChrome&) = delete;

    static WindowChrome& shared();
    static Environment hostEnvironment();

    WindowMetrics& metrics() const { return metrics_; }

    double pageHeight() const { return pageHeight_; }
    double sidebarHeight() const { return sidebarHeight_; }
    double targetHeight() const { return targetHeight_; }

    // The reporters: the page area (its page's height plus padding) and the sidebar.
    void setPageHeight(double height) { pageHeight_ = height; }
    void setSidebarHeight(double height) { sidebarHeight_ = height; }

    // After either height changed: may schedule a fit.
    void proposeHeight();
    // Fits the recorded window to the accepted target (at once the first time, else debounced).
    void scheduleFit();
    void fitHeight(QWidget& window, bool animate, double target);

    bool hasPendingFit() const;
    // The fit easing the window into place now, if any.
    QPropertyAnimation* runningFit() const { return running_; }
    // Runs a waiting fit now (tests, instead of waiting for the timer).
    void runPendingFit();

    // The height a proposal asks for; none while the page has not reported a
    // usable height. A height that is not a finite number counts as none.
    static std::optional<double> target(double pageHeight, double sidebarHeight);
    // The window's new frame: the target capped by the visible area, the top
    // edge kept unless the bottom would leave the visible area.
    static QRect fittedFrame(const QRect& frame, const std::optional<QRect>& visible, double target);

private:
    WindowMetrics& metrics_;
    Environment environment_;
    double pageHeight_ = 0;
    double sidebarHeight_ = 0;
    double targetHeight_ = 0;
    std::unique_ptr<QTimer> pendingFit_;
    std::function<void()> pendingWork_;
    QPointer<QPropertyAnimation> running_;
};

} // namespace Pelloran
