#pragma once

#include "Pelloran/views/actionviews/EjectAwareLineView.h"
#include "Pelloran/views/kit/ColorScheme.h"
#include "Pelloran/views/kit/Palette.h"
#include "Pelloran/views/menubar/MenuBarRowActions.h"
#include "Pelloran/rules/model/DriveSummary.h"

#include <QtWidgets/QAbstractButton>

#include <functional>
#include <memory>
#include <optional>

namespace Pelloran {

class ConnectionIcon;
class DriveStore;
class MenuHover;
class PanelText;
class SignalMeter;
class StoreFollower;

// One drive's row in the tray panel: its connection glyph in its health
// colour, its name and status line, and on the right its live read and write
// speeds over its five-bar meter. The whole row is one button. While the
// pointer is over it a soft highlight fades in and the row's action buttons
// (Check now, Mount again or Eject) take the place of the speeds and meter.
// It follows the store by itself (speeds, eject states, USB approvals).
class DriveRow : public QAbstractButton {
public:
    // The corners of its hover highlight, which its focus ring follows.
    static constexpr double cornerRadius = 10;

    // What the row cannot do through the store alone.
    struct Hooks {
        std::function<bool(const DriveSummary&)> canMountAgain; // none: Mount again is never offered
        std::function<void(const DriveSummary&)> mountAgain;
        EjectAwareLineView::ScanLine scanLine; // the line of a running scan
    };

    DriveRow(DriveStore& store, DriveSummary drive, ColorScheme scheme, std::function<void()> action, Hooks hooks,
             bool forcesActions = false, QWidget* parent = nullptr);
    ~DriveRow() override;
    DriveRow(const DriveRow&) = delete;
    DriveRow& operator=(const DriveRow&) = delete;

    const DriveSummary& drive() const { return drive_; }
    // The same drive as a newer read gives it.
    void setDrive(const DriveSummary& drive);

    bool checking() const { return checking_; }
    bool showsActions() const;
    bool dimmed() const;
    MenuHover& hover() const { return *hover_; }
    MenuBarRowActions* actions() const { return actions_; }
    EjectAwareLineView* statusLine() const { return line_; }
    // "↓ 12 ↑ 3 MB/s" as drawn: read, then write.
    QString speedsText() const;
    QString nameText() const;

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    class Speeds;

    void rebuildLine(const Palette& palette);
    void follow();
    // The row's colours at full strength, or at 55 % while it is dimmed.
    void applyDimming(bool dim);
    void check();
    MenuBarRowActions::State actionState() const;
    void placeActions();

    DriveStore& store_;
    DriveSummary drive_;
    ColorScheme scheme_;
    Palette palette_;
    std::function<void()> action_;
    Hooks hooks_;
    bool forcesActions_;
    bool checking_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

    MenuHover* hover_;
    QWidget* left_;
    ConnectionIcon* icon_;
    PanelText* name_;
    QWidget* lineHolder_;
    EjectAwareLineView* line_ = nullptr;
    QWidget* right_;
    Speeds* speeds_;
    SignalMeter* meter_;
    MenuBarRowActions* actions_;
    std::optional<bool> shownDim_; // the dimming the colours show now
    std::unique_ptr<StoreFollower> follower_;
};

} // namespace Pelloran
