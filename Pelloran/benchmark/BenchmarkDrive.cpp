/*
 * Replaces the link text and its ceiling together, so values from an earlier discovery never
 * outlive a newer one.
 */
#include "Pelloran/benchmark/BenchmarkDrive.h"

namespace Pelloran {

void BenchmarkDrive::setLink(const std::optional<DriveKit::LinkInfo>& info)
{
    link.reset();
    ceilingMBps.reset();
    if (!info) return;
    if (!info->current.empty()) link = info->current;
    if (info->ceilingMBps > 0) ceilingMBps = info->ceilingMBps;
}

} // namespace Pelloran
