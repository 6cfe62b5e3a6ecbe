#pragma once

#include <functional>
#include <memory>

namespace Platform {

// A watch of mouse-downs on the desktop: it lasts as long as the object does.
class OutsideClickWatch {
public:
    virtual ~OutsideClickWatch() = default;
};

// Mouse-downs of the left, right and other buttons anywhere on the desktop,
// also those that go to other applications' windows (turns of a scroll wheel
// are not clicks). Host: XInputOutsideClicks (the X input extension's raw
// button events, which every client may see); a desktop that does not share
// them (Wayland) reports none. Tests: ScriptedOutsideClicks.
class OutsideClicks {
public:
    virtual ~OutsideClicks() = default;

    // Starts a watch. `clicked` is called for each mouse-down from a thread of
    // the watch's own (the caller passes it on to its main thread), never
    // after the watch is destroyed.
    virtual std::unique_ptr<OutsideClickWatch> watch(std::function<void()> clicked) = 0;
};

} // namespace Platform
