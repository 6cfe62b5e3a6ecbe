#pragma once

#include "Pelloran/views/kit/ColorScheme.h"
#include "Pelloran/views/kit/Palette.h"
#include "Pelloran/views/menubar/DriveRow.h"
#include "Pelloran/state/menubarmodel/PanelSections.h"
#include "Support/Clock.h"

#include <QtWidgets/QWidget>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QScrollArea;
class QVBoxLayout;

namespace Pelloran {

class DriveStore;
class OwnDriveRow;
class PanelText;
class StoreFollower;
class StyledButton;

// What the tray panel shows, 360 points wide: the verdict over the drives
// with their count and when they were checked; the computer's own disk with
// two facts since start-up; the other drives, RAID sets under their label
// with Eject set; and the ways out (Open Pelloran, Settings…, Quit). Its
// height follows its content up to the height it is allowed (the screen's):
// past that the drive sections scroll between the header and the buttons,
// which stay in view. It follows the store.
class MenuBarPanelContent : public QWidget {
public:
    struct Actions {
        std::function<void()> openMain;        // closes the panel, then brings up the main window
        std::function<void()> quit;            // the application's quit path
        DriveRow::Hooks rowHooks;
        std::function<bool(const DriveSummary&)> scanRunning; // a USB surface scan of the drive runs
        std::function<void()> showScanTests;   // the main window shows its scan card
        std::function<Support::Date()> now;    // the clock "checked 5 minutes ago" is measured on
    };

    static constexpr int width = 360;

    MenuBarPanelContent(DriveStore& store, ColorScheme scheme, Actions actions, QWidget* parent = nullptr);
    ~MenuBarPanelContent() override;
    MenuBarPanelContent(const MenuBarPanelContent&) = delete;
    MenuBarPanelContent& operator=(const MenuBarPanelContent&) = delete;

    // A row's action: selects the drive, asks for the scan card while a
    // scan of it runs, then opens the main window.
    void open(const DriveSummary& drive);
    // A set's Eject set: the store ejects the whole set, once.
    void ejectSet(const RAIDGroup& set);
    void openSettings();

    // What is shown, for tests and pictures.
    QString title() const;
    QString subtitle() const;
    const PanelSections& sections() const { return sections_; }
    OwnDriveRow* ownRow() const { return ownRow_; }
    // The rows of the other drives, top to bottom.
    std::vector<DriveRow*> rows() const;
    std::vector<StyledButton*> ejectSetButtons() const;
    StyledButton* openButton() const { return open_; }
    StyledButton* settingsButton() const { return settings_; }
    QAbstractButton* quitButton() const { return quit_; }
    std::vector<QString> factValues() const;
    std::vector<QString> headings() const;

    // The most height the panel may take (none: as much as its content
    // needs); a taller content scrolls its drive sections.
    void setHeightLimit(std::optional<int> height);
    // The scrolling area that holds the drive sections.
    QScrollArea* sectionsArea() const { return sectionsArea_; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void storeChanged(bool drivesChanged);
    void rebuild();
    void updateHeader();
    void updateFacts();
    void updateSetButtons();
    QWidget* inset(QWidget* item, int top = 0, int bottom = 0);
    QWidget* heading(const std::string& text);
    QWidget* divider();
    // Gives the sections' area the height of its content, or less where the
    // panel's limit asks.
    void fitSections();

    DriveStore& store_;
    ColorScheme scheme_;
    Palette palette_;
    Actions actions_;
    PanelSections sections_;
    std::vector<DriveSummary> drives_;
    QVBoxLayout* column_;
    QWidget* sectionsHolder_;
    QScrollArea* sectionsArea_;
    std::optional<int> heightLimit_;
    bool fittingSections_ = false;
    QVBoxLayout* sectionsColumn_;
    PanelText* title_;
    PanelText* subtitle_;
    OwnDriveRow* ownRow_ = nullptr;
    std::map<ListKey, DriveRow*> rows_;
    std::vector<DriveRow*> rowList_; // in the order they stand
    std::vector<std::pair<RAIDGroup, StyledButton*>> setButtons_;
    std::vector<PanelText*> facts_;
    std::vector<PanelText*> headings_;
    StyledButton* open_;
    StyledButton* settings_;
    QAbstractButton* quit_;
    std::unique_ptr<StoreFollower> follower_;
};

} // namespace Pelloran
