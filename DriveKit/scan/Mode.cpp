/*
 * Turns a scan mode into its stored word and back; matching is exact, so "Quick" gives no mode.
 */
#include "DriveKit/scan/Mode.h"

namespace DriveKit::SurfaceScan {

std::string_view rawValue(Mode mode) { return mode == Mode::quick ? "quick" : "full"; }

std::optional<Mode> modeFromRawValue(std::string_view text)
{
    if (text == "quick") return Mode::quick;
    if (text == "full") return Mode::full;
    return std::nullopt;
}

} // namespace DriveKit::SurfaceScan
