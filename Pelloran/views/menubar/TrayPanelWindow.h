#pragma once

#include "Pelloran/views/menubar/MenuBarPanel.h"
#include "Support/Clock.h"

#include <QtCore/QPointer>
#include <QtCore/QRect>
#include <QtWidgets/QWidget>

#include <functional>
#include <optional>

namespace Pelloran {

class DriveStore;

// The frameless window the tray icon opens: it holds a new tray panel each
// time it opens, placed beside the icon where the desktop tells where the
// icon is, else at the top right of the screen holding the pointer. It
// closes when another window takes the focus, on Escape, when a second click
// on the icon asks it to, and when the panel brings up the main window. A
// focus that falls to no window (nobody chose another) leaves it open: it
// takes the focus back.
class TrayPanelWindow : public QWidget {
public:
    struct Environment {
        std::function<ColorScheme()> scheme;
        // The free area of the screen holding a point (none: the primary screen's).
        std::function<QRect(const std::optional<QPoint>& at)> availableArea;
        std::function<QPoint()> pointer;
        // Time that only goes forward: a click on the icon that took the focus
        // away from the open panel closes it, and must not open it again.
        std::function<Support::Duration()> uptime;
        // Whether the keyboard focus rests on a window now, another
        // application's or another of ours; false when it fell to none (the
        // desktop's root). None: the focus always went to a window.
        std::function<bool()> focusOnAWindow;
    };
    // The desktop's screens, pointer and monotonic clock.
    static Environment desktop(std::function<ColorScheme()> scheme);

    // A click on the icon within this time after the panel lost the focus
    // was the click that took it away.
    static constexpr double reopenGuardSeconds = 0.3;

    TrayPanelWindow(DriveStore& store, MenuBarPanel::Actions actions, Environment environment, QWidget* parent = nullptr);
    ~TrayPanelWindow() override;
    TrayPanelWindow(const TrayPanelWindow&) = delete;
    TrayPanelWindow& operator=(const TrayPanelWindow&) = delete;

    // The tray icon was clicked: opens the panel, or closes it when it is open.
    // `icon`: the icon's rectangle on screen when the desktop tells it.
    void toggle(const std::optional<QRect>& icon);
    void open(const std::optional<QRect>& icon);

    MenuBarPanel* panel() const { return panel_; }

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void fit();

    DriveStore& store_;
    MenuBarPanel::Actions actions_;
    Environment environment_;
    QPointer<MenuBarPanel> panel_;
    std::optional<QRect> icon_;
    std::optional<Support::Duration> lostFocusAt_;
};

} // namespace Pelloran
