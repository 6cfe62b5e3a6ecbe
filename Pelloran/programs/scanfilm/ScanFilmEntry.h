#pragma once

#include "Pelloran/views/scanviews/SurfaceScanCard.h"

#include <filesystem>
#include <string>
#include <vector>

namespace Pelloran {

// The "--render-scan-frames" launch: reads "--plan" (and its usage file and
// icon), "--only" and "--frames", renders the film into `folder` and writes
// one line: "Scan film written to <folder>" with status 0, or
// "render-scan-frames: <error>" with status 1, also when the film wrote no
// picture at all. Needs a Qt application object (any platform, offscreen
// too); takes no lock and reads no drive. Main thread. `places`: where the
// computer the film is made on keeps a running scan in view, which the
// film's card says as the window's card does.
int renderScanFilm(const std::filesystem::path& folder, const std::vector<std::string>& arguments,
                   ScanProgressPlaces places = ScanProgressPlaces{});

} // namespace Pelloran
