#pragma once

#include "DriveKit/scan/Result.h"

#include <mutex>
#include <optional>

namespace Pelloran {

// Where a running scan's progress waits between the scan's thread, which
// tells every read as it ends, and the store's thread, which shows it at its
// own pace: only the newest report is kept. Thread-safe.
class ScanProgressMailbox {
public:
    // Keeps `result` in place of any report not yet taken. True when the box
    // was empty: a delivery is then due; otherwise one is on its way.
    bool put(const DriveKit::SurfaceScan::Result& result);
    // The newest report, leaving the box empty; none when nothing came since the last take.
    std::optional<DriveKit::SurfaceScan::Result> take();

private:
    std::mutex mutex_;
    std::optional<DriveKit::SurfaceScan::Result> newest_;
};

} // namespace Pelloran
