/*
 * Decides before any window is made whether there is a display to use, given a function that reads
 * environment variables, so the decision also works on made-up environments.
 */
#include "Pelloran/state/launch/DisplayCheck.h"

#include "Pelloran/rules/catalog/PelloranText.h"

#include <cstdlib>

namespace Pelloran {

DisplayCheck::Environment DisplayCheck::processEnvironment()
{
    // The value is copied, because a later change to the environment may invalidate getenv's
    // pointer.
    return [](const char* name) -> std::optional<std::string> {
        const char* value = std::getenv(name);
        if (!value) return std::nullopt;
        return std::string(value);
    };
}

std::optional<std::string> DisplayCheck::problem(const Environment& environment)
{
    // An empty variable counts as unset: DISPLAY="" alone still gives the message.
    const auto set = [&](const char* name) {
        const auto value = environment(name);
        return value && !value->empty();
    };
    if (set("QT_QPA_PLATFORM") || set("DISPLAY") || set("WAYLAND_DISPLAY")) return std::nullopt;
    return text("pelloran: no display: neither DISPLAY nor WAYLAND_DISPLAY is set, so there is no desktop to show the "
                "window and the tray item on.\n"
                "Run it inside a desktop session, or without a screen with QT_QPA_PLATFORM=offscreen "
                "(the drive store runs and keeps its files; nothing is shown).");
}

} // namespace Pelloran
