/*
 * Sums an interval's bytes over its owners, stopping at the maximum so that large counts cannot
 * wrap to 0.
 */
#include "DriveKit/writes/WriteInterval.h"

#include "Support/Numbers.h"

namespace DriveKit {

std::uint64_t WriteInterval::total() const
{
    std::uint64_t sum = 0;
    for (const auto& [owner, bytes] : byOwner) sum = Support::Numbers::saturatingAdd(sum, bytes);
    return sum;
}

} // namespace DriveKit
