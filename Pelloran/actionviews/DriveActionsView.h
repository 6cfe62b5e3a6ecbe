#pragma once

#include "Pelloran/actions/DriveActions.h"
#include "Pelloran/kit/ColorScheme.h"

#include <QtWidgets/QWidget>

#include <functional>
#include <string>

class QHBoxLayout;

namespace Pelloran {

class DriveStore;
class StyledButton;
class TextBlock;

// The row of drive actions under the overview hero's facts and its status
// line (DriveActions): it follows the store by itself, so an eject's
// progress shows at once without the page being built again, and hides
// itself while the drive has nothing for it to show. Buttons call the store.
class DriveActionsView : public QWidget {
public:
    // What the view cannot do through the store alone; may be left empty.
    struct Hooks {
        std::function<void(const DriveSummary&)> mountAgain; // none: Mount again is not offered
    };

    DriveActionsView(DriveStore& store, std::string driveID, ColorScheme scheme, Hooks hooks = {},
                     QWidget* parent = nullptr);
    ~DriveActionsView() override;
    DriveActionsView(const DriveActionsView&) = delete;
    DriveActionsView& operator=(const DriveActionsView&) = delete;

    // What is shown now, for tests and render runs.
    const DriveActions::Inputs& inputs() const { return inputs_; }
    std::vector<StyledButton*> buttons() const;
    QString statusText() const;

private:
    void update();
    void rebuild();

    DriveStore& store_;
    std::string driveID_;
    ColorScheme scheme_;
    Hooks hooks_;
    std::uint64_t observer_ = 0;
    bool pending_ = false;
    DriveActions::Inputs inputs_;
    bool built_ = false;
    QHBoxLayout* row_ = nullptr;
    TextBlock* status_ = nullptr;
};

} // namespace Pelloran
