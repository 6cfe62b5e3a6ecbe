/*
 * Shares out the total in order, swap first, then Pelloran, then the rest, each taken from what is
 * left, so no unsigned subtraction wraps.
 */
#include "Pelloran/rules/model/WritesBreakdown.h"

#include "Support/Numbers.h"

#include <algorithm>

namespace Pelloran {

WritesBreakdown WritesBreakdown::of(std::uint64_t writtenSinceBootBytes, std::uint64_t swapOutBytesSinceBoot,
                                    std::uint64_t selfWrittenBytes, std::uint64_t benchmarkOtherDrivesBytes)
{
    using Support::Numbers::saturatingSubtract;
    WritesBreakdown breakdown;
    breakdown.total = std::max(writtenSinceBootBytes, swapOutBytesSinceBoot);
    breakdown.swap = swapOutBytesSinceBoot;
    // With 100 written, 30 swapped, 90 own and 10 elsewhere: min(80, 70) = 70, leaving 0 for the
    // rest.
    breakdown.pelloran = std::min(saturatingSubtract(selfWrittenBytes, benchmarkOtherDrivesBytes),
                                  breakdown.total - breakdown.swap);
    breakdown.other = breakdown.total - breakdown.swap - breakdown.pelloran;
    return breakdown;
}

} // namespace Pelloran
