#pragma once

#include "PelloranWidget/DriveWidgetIntent.h"

#include <QtWidgets/QDialog>

#include <functional>
#include <map>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;

namespace Pelloran {

// A placed widget's settings: the drive, the small widget's stat or the
// medium and large widgets' three stats, and the full-colour switch. The
// drive list arrives when the widget has asked for it (it may read the
// drives); until then the chosen drive alone is offered. "Done" hands the
// new settings to `done`.
class WidgetConfigurationDialog : public QDialog {
public:
    WidgetConfigurationDialog(WidgetFamily family, DriveWidgetIntent current,
                              std::function<void(const DriveWidgetIntent&)> done, QWidget* parent = nullptr);

    // The drives the picker offers, with the chosen one kept (as "Drive not
    // connected" when nothing lists it) and selected, or else the computer's own.
    void setDriveChoices(const std::vector<WidgetTimeline::DriveChoice>& choices);

    // The settings as the controls now stand.
    DriveWidgetIntent intent() const;

    QComboBox* driveBox() const { return drives_; }
    QComboBox* statBox(DriveWidgetIntent::Parameter parameter) const;
    QCheckBox* fullColorBox() const { return fullColor_; }

private:
    void addDrive(const DriveEntity& entity);
    void showVolumesNote();

    WidgetFamily family_;
    DriveWidgetIntent current_;
    QComboBox* drives_ = nullptr;
    std::vector<DriveEntity> entities_;
    std::map<DriveWidgetIntent::Parameter, QComboBox*> stats_;
    QLabel* volumesNote_ = nullptr;
    QCheckBox* fullColor_ = nullptr;
};

} // namespace Pelloran
