/*
 * Answers two questions about the desktop by asking the X server directly. Each call opens a
 * connection of its own and closes it on return, so no state is kept between calls.
 */
#include "Platform/desktop/X11Desktop.h"

#include <X11/Xlib.h>

#include <memory>

namespace Platform::X11Desktop {

namespace {

// `std::unique_ptr` skips its deleter for a null pointer, so a failed open is never passed to
// `XCloseDisplay`.
struct CloseDisplay {
    void operator()(Display* display) const { XCloseDisplay(display); }
};
using Connection = std::unique_ptr<Display, CloseDisplay>;

Connection open(const std::string& display)
{
    return Connection(XOpenDisplay(display.empty() ? nullptr : display.c_str()));
}

} // namespace

std::optional<bool> compositing(const std::string& display)
{
    const auto connection = open(display);
    if (!connection) return std::nullopt;
    // For screen 0 this is _NET_WM_CM_S0.
    const std::string selection = "_NET_WM_CM_S" + std::to_string(DefaultScreen(connection.get()));
    // An atom nobody made was never owned.
    const Atom atom = XInternAtom(connection.get(), selection.c_str(), True);
    return atom != None && XGetSelectionOwner(connection.get(), atom) != None;
}

std::optional<bool> focusOnAWindow(const std::string& display)
{
    const auto connection = open(display);
    if (!connection) return std::nullopt;
    Window focus = None;
    int revert = 0;
    XGetInputFocus(connection.get(), &focus, &revert);
    return focus != None && focus != PointerRoot && focus != DefaultRootWindow(connection.get());
}

} // namespace Platform::X11Desktop
