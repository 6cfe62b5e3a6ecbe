/*
 * Holds one scan result under a mutex: a put overwrites what waits, and a take empties the slot.
 */
#include "Pelloran/state/store/ScanProgressMailbox.h"

#include <utility>

namespace Pelloran {

bool ScanProgressMailbox::put(const DriveKit::SurfaceScan::Result& result)
{
    const std::lock_guard lock(mutex_);
    // Read before the assignment, which fills the box.
    const bool wasEmpty = !newest_.has_value();
    newest_ = result;
    return wasEmpty;
}

std::optional<DriveKit::SurfaceScan::Result> ScanProgressMailbox::take()
{
    const std::lock_guard lock(mutex_);
    return std::exchange(newest_, std::nullopt);
}

} // namespace Pelloran
