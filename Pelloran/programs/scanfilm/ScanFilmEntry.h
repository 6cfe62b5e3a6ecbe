#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace Pelloran {

// The "--render-scan-frames" launch: reads "--plan" (and its usage file and
// icon), "--only" and "--frames", renders the film into `folder` and writes
// one line: "Scan film written to <folder>" with status 0, or
// "render-scan-frames: <error>" with status 1, also when the film wrote no
// picture at all. Needs a Qt application object (any platform, offscreen
// too); takes no lock and reads no drive. Main thread.
int renderScanFilm(const std::filesystem::path& folder, const std::vector<std::string>& arguments);

} // namespace Pelloran
