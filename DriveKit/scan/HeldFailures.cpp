/*
 * Moves held read failures into a tally, either all of them or only those confirmed by an answer.
 */
#include "DriveKit/scan/HeldFailures.h"

#include <algorithm>

namespace DriveKit::SurfaceScan {

void HeldFailures::countInto(Tally& tally)
{
    for (const auto& held : reads_) (void)tally.record(held.read, held.lba, std::nullopt, held.seconds);
    reads_.clear();
}

std::size_t HeldFailures::countConfirmedInto(Tally& tally)
{
    const auto lastAnswered = std::find_if(reads_.rbegin(), reads_.rend(), [](const Read& held) { return held.answered; });
    // base() points just past the last answered read: with no, yes, no the first two stay. With
    // none answered it equals begin(), so all are dropped.
    reads_.erase(lastAnswered.base(), reads_.end());
    // Taken before countInto() empties the list.
    const auto confirmed = reads_.size();
    countInto(tally);
    return confirmed;
}

} // namespace DriveKit::SurfaceScan
