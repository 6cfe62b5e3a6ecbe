#pragma once

#include "Pelloran/rules/scan/DockProgress.h"

#include <QtGui/QImage>

#include <optional>
#include <string>

namespace Pelloran {

// The Dock tile of a scan's progress as the scan film draws it, one picture
// for each state the film went through (its name: "37-slow", "100-clean-done").
struct ScanFilmDockTile {
    // The icon filling the tile, the bar near its foot and, once done, a
    // check-mark badge; 256 points drawn at `pixels` ÷ 256.
    static QImage picture(const DockProgress& progress, int pixels, const std::optional<QImage>& icon);
    // The progress a state name stands for; none for a name that is not one
    // (a percent that is not a whole number).
    static std::optional<DockProgress> progressNamed(const std::string& name);
};

} // namespace Pelloran
