#pragma once

#include "Pelloran/views/kit/ColorScheme.h"

#include <QtWidgets/QWidget>

#include <functional>
#include <string>

namespace Pelloran {

class StyledButton;

// The small icon buttons a tray panel row shows while the pointer is over
// it: Check now, then Mount again when it is offered, else Eject when it is
// offered, else nothing more; a drive that is away offers none of them. It holds no logic: the row hands in what
// applies and what each button does, and the bar draws the buttons, their
// busy states, tooltips and names for screen readers.
class MenuBarRowActions : public QWidget {
public:
    struct State {
        bool checking = false;   // a Check now started from the row is running
        bool mountAgain = false; // Mount again is offered
        bool eject = false;      // Eject is offered (when Mount again is not)
        std::string ejectHelp;   // the Eject button's tooltip
        std::string ejectLabel;  // its name for screen readers
        bool mounting = false;   // the drive's volumes are being mounted again
        bool ejecting = false;   // the drive is being ejected
        bool checkNow = true;    // Check now is offered (never for a drive that is away)
        bool operator==(const State&) const = default;
        // Any button shows: without one the row keeps its speeds and meter.
        bool offersAny() const { return checkNow || mountAgain || eject; }
    };
    struct Actions {
        std::function<void()> onCheck;
        std::function<void()> onMount;
        std::function<void()> onEject;
    };

    MenuBarRowActions(State state, Actions actions, ColorScheme scheme, QWidget* parent = nullptr);

    const State& state() const { return state_; }
    void setState(const State& state);

    StyledButton* checkButton() const { return check_; }
    // Mount again or Eject, whichever shows; none when neither does.
    StyledButton* secondButton() const;
    StyledButton* mountButton() const { return mount_; }
    StyledButton* ejectButton() const { return eject_; }

private:
    void apply();

    State state_;
    Actions actions_;
    StyledButton* check_;
    StyledButton* mount_;
    StyledButton* eject_;
    QWidget* spinner_;
};

} // namespace Pelloran
