#pragma once

#include "Pelloran/views/menubar/MenuBarPanelContent.h"

#include <QtWidgets/QWidget>

#include <functional>
#include <memory>

namespace Pelloran {

class DriveStore;
class PanelWindow;

// The tray panel: its content, an invisible reader of the window it is
// shown in, and a live view on the store while it is on screen (the store
// samples the rows' speeds and the computer's figures only while someone
// looks). It opens the main window by closing its own window first.
class MenuBarPanel : public QWidget {
public:
    struct Actions {
        // Shows the application's Dock entry and opens or raises the main window.
        std::function<void()> openMainWindow;
        std::function<void()> quit; // the application's quit path
        DriveRow::Hooks rowHooks;
        std::function<bool(const DriveSummary&)> scanRunning;
        std::function<void()> showScanTests;
        std::function<Support::Date()> now;
    };

    // In a render run the panel reads no window: a picture touches none.
    MenuBarPanel(DriveStore& store, ColorScheme scheme, Actions actions, QWidget* parent = nullptr);
    ~MenuBarPanel() override;
    MenuBarPanel(const MenuBarPanel&) = delete;
    MenuBarPanel& operator=(const MenuBarPanel&) = delete;

    // Closes the panel's window when it knows one, then opens the main window.
    void openMain();
    // The panel's window closes, then the application's quit path runs (it
    // may ask first while a scan runs).
    void quit();

    const std::shared_ptr<PanelWindow>& panelWindow() const { return panelWindow_; }
    MenuBarPanelContent* content() const { return content_; }
    bool isLiveViewer() const { return viewing_; }

    bool hasHeightForWidth() const override { return true; }
    // The most height the panel may take; past it its drive list scrolls.
    void setHeightLimit(std::optional<int> height);
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void closeWindow();

    DriveStore& store_;
    Actions actions_;
    std::shared_ptr<PanelWindow> panelWindow_;
    MenuBarPanelContent* content_;
    bool viewing_ = false;
};

} // namespace Pelloran
