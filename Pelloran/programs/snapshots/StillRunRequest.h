#pragma once

#include "Pelloran/views/kit/ColorScheme.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace Pelloran {

// A launch that draws views into PNG files and ends: the store screenshots
// ("--render-store-shots <folder>"), the widget screenshot
// ("--render-widget-shot <folder>") or the UI snapshots
// ("--render-snapshots <folder>", with "--live" anywhere for this computer's
// drives and "--page <page>" for the window pictures' page). Any run may
// name its language ("--language ja", a code of the language menu) instead
// of the one Pelloran runs in, and may check that every text fits its box
// ("--check-text": the faults go to <folder>/text-fit.txt), writing only
// the pictures that hold a fault ("--faults-only", which checks the texts
// too: a check that needs no pictures spends half its time less). The UI
// snapshots may be drawn in one theme alone ("--theme dark" or "--theme
// light"): a check of their texts finds the same words in the same boxes in
// either, in half the time.
struct StillRunRequest {
    enum class Mode { storeShots, widgetShot, snapshots };

    Mode mode = Mode::snapshots;
    std::filesystem::path folder; // absolute: a relative argument is taken from the working directory
    bool live = false;
    std::optional<std::string> language; // a code of the language menu ("zh-Hans")
    bool checkText = false;
    bool faultsOnly = false;
    // "--theme dark" or "--theme light": the UI snapshots of that theme alone.
    std::optional<ColorScheme> theme;

    static const char* flag(Mode mode);

    // The run the arguments ask for, the first flag of the three in the
    // order above; none when no argument is one of them. A flag given as the
    // last argument names no folder: a failure with the line to show.
    struct Asked;
    static Asked from(const std::vector<std::string>& arguments, const std::filesystem::path& workingFolder);
};

struct StillRunRequest::Asked {
    std::optional<StillRunRequest> request;
    std::optional<std::string> problem;
};

} // namespace Pelloran
