#pragma once

#include <optional>
#include <string>

// What the X display tells of the desktop around the application's windows.
// `display`: the display's name; empty: the DISPLAY of the environment. Each
// answer is none when no X display can be opened.
namespace Platform::X11Desktop {

// Whether a compositing manager runs: someone owns the selection
// _NET_WM_CM_S<screen> of the default screen. Only then does the display
// draw window opacity and translucent pixels; without one a transparent
// pixel shows black.
std::optional<bool> compositing(const std::string& display = {});

// Whether the keyboard focus rests on a window now (another application's,
// or one of ours); false when it fell to no window: none, the root window,
// or wherever the pointer happens to be.
std::optional<bool> focusOnAWindow(const std::string& display = {});

} // namespace Platform::X11Desktop
