#pragma once

#include "Pelloran/views/arrival/AssignWindowView.h"
#include "Pelloran/rules/handover/AssignGuide.h"
#include "Pelloran/views/kit/ColorScheme.h"
#include "Pelloran/state/store/DriveStore.h"
#include "Platform/pointer/OutsideClicks.h"

#include <QtCore/QPointer>
#include <QtCore/QRect>
#include <QtCore/QTimer>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QPainter;

namespace Pelloran {

class ArrivalPresenter;

// The hand-over guide on screen: a small floating window at the top right of
// the main screen that leads the user to the system's accessory menu while a
// USB check or scan waits for the drive to be handed over, with every screen
// dimmed outside its menu-bar strip (the curtains) and the plug-in card
// stepped aside. It follows the run's steps and end (received, given back,
// timed out) and closes when the run succeeds or fails otherwise. Main
// thread only.
class AssignPresenter final : public HandOverGuide {
public:
    struct Environment {
        // The screens' frames and visible frames, the main screen first; empty without screens.
        std::function<std::vector<std::pair<QRect, QRect>>()> screens;
        std::function<ColorScheme()> scheme;
        ArrivalPresenter* arrival = nullptr;
        // Opens the system's menu-bar settings.
        std::function<void()> openMenuBarSettings;
        // The frame of the system's open accessory menu (none where no such menu exists).
        std::function<std::optional<QRect>()> accessoryMenuFrame;
        // Mouse-downs anywhere on the desktop: one in another application's
        // window lowers the curtains. None: only the guide's own events do.
        Platform::OutsideClicks* clicks = nullptr;
        // Whether the desktop draws translucent windows (a compositor runs);
        // none: it does. Without, no curtain dims the screens (it would
        // black them out) and the window is shaped to its rounded card.
        std::function<bool()> translucency;
    };

    explicit AssignPresenter(Environment environment);
    ~AssignPresenter() override;

    void update(const DriveSummary& drive, USBStep step, DriveStore& store) override;
    void finish(const DriveSummary& drive, bool timedOut) override;
    void close() override;
    std::optional<std::string> key() const override { return key_; }
    bool isShown() const override;
    // Deletes the window and the curtains now (before the store the window follows goes).
    void release();

    AssignGuide& guide() { return guide_; }
    QWidget* window() const { return panel_; }
    const std::vector<QPointer<QWidget>>& curtains() const { return curtains_; }
    bool isSteppedAside() const { return steppedAside_; }

    void raiseCurtains();
    void lowerCurtains();
    // Whether a click elsewhere is being watched for (from the guide's showing to its close).
    bool isWatchingClicks() const { return clicks_ != nullptr; }
    // A curtain's dimming over an area; the main screen's is lit towards
    // its top right corner.
    static void paintCurtain(QPainter& painter, const QRectF& area, bool lit);

    // The menu window among a window list (front to back): the first of the
    // agent's windows taller than 40 pt and narrower than 1000 pt, turned from
    // top-left into bottom-left coordinates with the primary screen's height.
    struct WindowInfo {
        std::optional<std::int64_t> ownerPID;
        std::optional<QRectF> bounds;
    };
    static std::optional<QRectF> menuWindowFrame(const std::vector<WindowInfo>& list, std::int32_t ownerPID,
                                                 double primaryHeight);

private:
    bool isGuided(const DriveSummary& drive) const { return key_ == drive.usbKey; }
    bool translucent() const { return !environment_.translucency || environment_.translucency(); }
    void present(const DriveSummary& drive, DriveStore& store);
    void resize(QSize size);
    void watch();
    void moveTop(int top);
    void startWatchingClicks();
    // A mouse-down somewhere on the desktop: the curtains go down unless it went to one of our own windows.
    void clicked();

    Environment environment_;
    AssignGuide guide_;
    QPointer<QWidget> panel_;
    std::vector<QPointer<QWidget>> curtains_;
    std::optional<std::string> key_;
    QPoint anchor_;
    QTimer watcher_;
    bool steppedAside_ = false;
    // Clicks arrive on the watch's thread and are passed to the main thread
    // through this object; the watch ends (and its thread with it) first.
    QObject relay_;
    std::unique_ptr<Platform::OutsideClickWatch> clicks_;
};

} // namespace Pelloran
