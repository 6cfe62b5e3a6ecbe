#pragma once

#include "Pelloran/state/actions/DriveActions.h"
#include "Pelloran/views/kit/ColorScheme.h"

#include <QtWidgets/QWidget>

#include <memory>
#include <string>

class QHBoxLayout;
class QVBoxLayout;

namespace Pelloran {

class DriveStore;
class ProblemCallout;
class StoreFollower;
class StyledButton;
class TextBlock;

// The row of drive actions under the overview hero's facts and its status
// line (DriveActions): it follows the store by itself, so an eject's
// progress shows at once without the page being built again, and hides
// itself while the drive has nothing for it to show. Buttons call the store:
// the USB check's start, cancel and retry, Mount again and Eject.
class DriveActionsView : public QWidget {
public:
    // The drive is the row `listKey` names (DriveSummary::listKey), however its id changes.
    DriveActionsView(DriveStore& store, ListKey listKey, ColorScheme scheme, QWidget* parent = nullptr);
    ~DriveActionsView() override;
    DriveActionsView(const DriveActionsView&) = delete;
    DriveActionsView& operator=(const DriveActionsView&) = delete;

    // What is shown now, for tests and render runs.
    const DriveActions::Inputs& inputs() const { return inputs_; }
    std::vector<StyledButton*> buttons() const;
    QString statusText() const;
    // The stopped USB check's callout shown in the status line's place, or null.
    ProblemCallout* problemCallout() const { return problem_; }

private:
    void rebuild();

    DriveStore& store_;
    ListKey listKey_;
    ColorScheme scheme_;
    DriveActions::Inputs inputs_;
    bool built_ = false;
    QHBoxLayout* row_ = nullptr;
    TextBlock* status_ = nullptr;
    QVBoxLayout* stack_ = nullptr;
    ProblemCallout* problem_ = nullptr;
    std::unique_ptr<StoreFollower> follower_;
};

} // namespace Pelloran
