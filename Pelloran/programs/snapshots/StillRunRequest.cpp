/*
 * Reads a launch's arguments into a still run request without touching the disk. The result holds
 * a request, a problem to show, or neither when no render flag is given; the first problem met
 * ends the reading.
 */
#include "Pelloran/programs/snapshots/StillRunRequest.h"

#include "Pelloran/rules/catalog/PelloranText.h"
#include "Pelloran/state/shell/LanguageArgument.h"

#include <algorithm>
#include <array>

namespace Pelloran {

const char* StillRunRequest::flag(Mode mode)
{
    switch (mode) {
    case Mode::storeShots: return "--render-store-shots";
    case Mode::widgetShot: return "--render-widget-shot";
    case Mode::snapshots: return "--render-snapshots";
    }
    return "";
}

StillRunRequest::Asked StillRunRequest::from(const std::vector<std::string>& arguments,
                                             const std::filesystem::path& workingFolder)
{
    Asked asked;
    if (arguments.size() < 2) return asked;
    // The program's own path is not an argument.
    const auto first = std::next(arguments.begin());
    // The order of this list decides, not the order on the command line: "--render-snapshots a
    // --render-widget-shot b" asks for the widget shot into b.
    for (const Mode mode : std::array{Mode::storeShots, Mode::widgetShot, Mode::snapshots}) {
        const auto found = std::find(first, arguments.end(), flag(mode));
        if (found == arguments.end()) continue;
        if (std::next(found) == arguments.end() || std::next(found)->empty()) {
            asked.problem = formatted("pelloran: %@ needs the folder to write the pictures into", {std::string(flag(mode))});
            return asked;
        }
        StillRunRequest request;
        request.mode = mode;
        const std::filesystem::path given(*std::next(found));
        // Resolved by text alone: "../out" from /home/me becomes /home/out, whether or not it
        // exists.
        request.folder = (given.is_absolute() ? given : workingFolder / given).lexically_normal();
        request.live = std::find(first, arguments.end(), "--live") != arguments.end();
        request.faultsOnly = std::find(first, arguments.end(), "--faults-only") != arguments.end();
        // Keeping only faults needs the check that finds them, so "--faults-only" turns it on by
        // itself.
        request.checkText = request.faultsOnly || std::find(first, arguments.end(), "--check-text") != arguments.end();
        if (const auto theme = std::find(first, arguments.end(), "--theme"); theme != arguments.end()) {
            // A "--theme" at the end of the line gives an empty name, which is refused like any
            // unknown one.
            const auto name = std::next(theme) == arguments.end() ? std::string() : *std::next(theme);
            if (name != "dark" && name != "light") {
                asked.problem = formatted("pelloran: %@ needs one of %@", {std::string("--theme"), std::string("dark, light")});
                return asked;
            }
            request.theme = name == "dark" ? ColorScheme::dark : ColorScheme::light;
        }
        const auto language = LanguageArgument::named(arguments);
        if (!language.ok()) {
            asked.problem = formatted("pelloran: --language needs one of %@", {language.error()});
            return asked;
        }
        // Stays none when no language was named, which leaves the language from the settings in
        // force.
        request.language = language.value();
        asked.request = std::move(request);
        return asked;
    }
    return asked;
}

} // namespace Pelloran
