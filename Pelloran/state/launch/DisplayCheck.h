#pragma once

#include <functional>
#include <optional>
#include <string>

namespace Pelloran {

// Whether the application's windows have somewhere to go. A desktop session
// names its display in DISPLAY (X11) or WAYLAND_DISPLAY; QT_QPA_PLATFORM
// names a platform outright (offscreen for a run without a screen). Without
// any of them Qt would abort on its own with a message about plugins.
struct DisplayCheck {
    // Reads one environment variable; nothing when unset.
    using Environment = std::function<std::optional<std::string>(const char* name)>;
    static Environment processEnvironment();

    // Nothing when a window can be shown; otherwise the lines that say there
    // is no display and how to run without one.
    static std::optional<std::string> problem(const Environment& environment);
};

} // namespace Pelloran
