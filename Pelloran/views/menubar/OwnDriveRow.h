#pragma once

#include "Pelloran/views/kit/ColorScheme.h"
#include "Pelloran/views/kit/Palette.h"
#include "Pelloran/rules/model/DriveSummary.h"

#include <QtWidgets/QAbstractButton>

#include <functional>

namespace Pelloran {

class HealthCore;
class MenuHover;
class PanelText;
class SignalMeter;
class TextBlock;

// The computer's own disk, large, at the top of the tray panel: its health
// dial, its signal bars with the tier's name, its name, and its life left and
// forecast. The whole row is one button that opens the main window on it.
class OwnDriveRow : public QAbstractButton {
public:
    // The corners of its hover highlight, which its focus ring follows.
    static constexpr double cornerRadius = 12;

    OwnDriveRow(DriveSummary drive, ColorScheme scheme, std::function<void()> action, QWidget* parent = nullptr);

    const DriveSummary& drive() const { return drive_; }
    void setDrive(const DriveSummary& drive);
    MenuHover& hover() const { return *hover_; }
    QString lineText() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    DriveSummary drive_;
    ColorScheme scheme_;
    Palette palette_;
    std::function<void()> action_;
    MenuHover* hover_;
    HealthCore* core_;
    SignalMeter* meter_;
    PanelText* name_;
    TextBlock* line_;
};

} // namespace Pelloran
