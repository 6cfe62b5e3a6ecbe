#pragma once

#include "Pelloran/views/kit/ButtonLook.h"
#include "Pelloran/views/kit/ColorScheme.h"
#include "Pelloran/rules/model/DriveSummary.h"
#include "Pelloran/views/selftest/SelfTestGlobePanel.h"
#include "Pelloran/rules/selftestmodel/SelfTestRunner.h"

#include <QtWidgets/QWidget>

#include <optional>

class QHBoxLayout;
class QVBoxLayout;

namespace Pelloran {

class CardSurface;
class LeavingSlot;
class StyledButton;

// The Health data page's card for a drive's own self-tests: the title row;
// the short and extended test buttons with the drive's announced durations
// (and a failure text beside them), or the globe panel of the running or
// finished test; and the drive's five newest logged tests. It keeps nothing
// of its own: it draws the runner's state for the drive and the drive's log,
// and asks the runner to check the drive each time it is shown.
class SelfTestCard : public QWidget {
public:
    SelfTestCard(SelfTestRunner& runner, DriveSummary drive, ColorScheme scheme, QWidget* parent = nullptr);
    ~SelfTestCard() override;

    void setDrive(DriveSummary drive);
    const DriveSummary& drive() const { return drive_; }

    // The panel's input for the runner's state now; none shows the buttons.
    static std::optional<SelfTestGlobePanel::Input> panelInput(const DriveSummary& drive,
                                                               const std::optional<SelfTestRunner::Run>& run,
                                                               const std::optional<SelfTestRunner::Finished>& finished);
    // A button's title with the test's announced duration, when known, after it in the faded detail style.
    static ButtonContent buttonContent(const std::string& title, std::optional<int> minutes);

    SelfTestGlobePanel* panel() const { return panel_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refresh();
    QWidget* makeButtons();
    void rebuildLog();

    SelfTestRunner& runner_;
    DriveSummary drive_;
    ColorScheme scheme_;
    SelfTestRunner::ObserverId observer_ = 0;
    QVBoxLayout* content_ = nullptr;
    LeavingSlot* main_ = nullptr; // holds the buttons or the panel
    QWidget* buttons_ = nullptr;
    StyledButton* shortButton_ = nullptr;
    StyledButton* extendedButton_ = nullptr;
    QWidget* problem_ = nullptr;
    QHBoxLayout* buttonRow_ = nullptr;
    SelfTestGlobePanel* panel_ = nullptr;
    QWidget* log_ = nullptr;
    ListKey checkedKey_;
};

} // namespace Pelloran
