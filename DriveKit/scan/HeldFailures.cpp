#include "DriveKit/scan/HeldFailures.h"

namespace DriveKit::SurfaceScan {

void HeldFailures::countInto(Tally& tally)
{
    for (const auto& held : reads_) (void)tally.record(held.read, held.lba, std::nullopt, held.seconds);
    reads_.clear();
}

} // namespace DriveKit::SurfaceScan
