#pragma once

#include "DriveKit/scan/Result.h"

#include <cstdint>

namespace Pelloran {

// A scan's progress as the application's launcher entry shows it.
struct DockProgress {
    enum class Tone { clean, slow, unreadable };

    std::int64_t percent = 0; // 0 … 100, planned reads done, in integers
    Tone tone = Tone::clean;  // what the scan has found so far
    bool done = false;        // every planned read is done

    DockProgress() = default;
    explicit DockProgress(const DriveKit::SurfaceScan::Result& result);

    bool operator==(const DockProgress&) const = default;
};

} // namespace Pelloran
