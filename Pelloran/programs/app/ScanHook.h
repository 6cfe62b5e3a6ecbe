#pragma once

#include "Platform/Machine.h"

#include <optional>
#include <string>
#include <vector>

namespace Pelloran {

// The scan hook ("--test-scan disk7"): a quick surface scan of a USB drive
// through the hand-over, its steps and its scan line logged; then the
// process ends with 0 (1 for a refused drive name). It runs with the
// application object in place, since on this computer Pelloran itself asks
// before it takes the drive; nothing else of the application starts. A
// termination signal (SIGTERM, SIGINT, SIGHUP) ends the scan at once: the
// drive is given up on and given back, and the process ends with 0 without
// waiting for the drive to return. Nothing when the arguments ask for no scan.
std::optional<int> runScanHook(const std::vector<std::string>& arguments, const Platform::Machine& machine);

} // namespace Pelloran
