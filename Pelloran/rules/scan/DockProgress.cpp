#include "Pelloran/rules/scan/DockProgress.h"

namespace Pelloran {

DockProgress::DockProgress(const DriveKit::SurfaceScan::Result& result)
    // Integer percent: 29 of 100 is 29 %, never 28 from a truncated 28.999….
    : percent(result.percentDone()),
      tone(result.unreadableCount() >= 1 ? Tone::unreadable : result.slowReads >= 1 ? Tone::slow : Tone::clean),
      done(result.readsPlanned >= 1 && result.readsDone >= result.readsPlanned)
{
}

} // namespace Pelloran
