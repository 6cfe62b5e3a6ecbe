#pragma once

#include "Platform/pointer/OutsideClicks.h"

#include <string>

namespace Platform {

// Mouse-downs seen through the X input extension (version 2): a connection of
// the watch's own to the display asks for the raw button presses of the root
// window, which the server sends whichever window the click goes to, and a
// thread reads them. Without an X display, or a server without the
// extension, the watch sees nothing and says why once in the log.
class XInputOutsideClicks final : public OutsideClicks {
public:
    // The display's name; empty: the DISPLAY of the environment.
    explicit XInputOutsideClicks(std::string display = {});
    std::unique_ptr<OutsideClickWatch> watch(std::function<void()> clicked) override;

    // Whether a press of that X button is a click: buttons 4 to 7 are a wheel's turns.
    static bool isClickButton(int button) { return button < 4 || button > 7; }

private:
    std::string display_;
};

} // namespace Platform
