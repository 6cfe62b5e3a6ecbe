/*
 * Picks the sentence by the cancelled flag first, so a cancelled scan ignores whatever is in
 * stopped.
 */
#include "DriveKit/scan/StoppedReason.h"

#include "DriveKit/text/DriveKitText.h"

namespace DriveKit::SurfaceScan {

std::optional<std::string> stoppedReason(const Result& result)
{
    if (result.cancelled.value_or(false)) return text(cancelledReason);
    return result.stopped;
}

} // namespace DriveKit::SurfaceScan
