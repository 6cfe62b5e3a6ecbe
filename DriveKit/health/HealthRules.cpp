#include "DriveKit/health/HealthRules.h"

#include <algorithm>

namespace DriveKit::HealthRules {

std::optional<std::int64_t> usableSpareThreshold(std::optional<std::int64_t> threshold)
{
    if (threshold && *threshold >= 1 && *threshold <= 89) return threshold;
    return std::nullopt;
}

Verdict spare(std::int64_t spare, std::optional<std::int64_t> threshold, bool alarm)
{
    const auto usable = usableSpareThreshold(threshold);
    if (alarm) return Verdict::failed;
    if (spare < 1) return Verdict::failed;
    if (usable && spare <= *usable) return Verdict::failed;
    if (spare < 10) return Verdict::failing;
    if (usable && spare <= *usable + 5) return Verdict::failing;
    if (spare >= 90) return Verdict::healthy;
    if (spare < 50) return Verdict::warning;
    if (usable && spare <= *usable + 20) return Verdict::warning;
    return Verdict::watch;
}

Verdict pending(std::uint64_t pending, std::uint64_t noise)
{
    return pending > noise ? Verdict::warning : Verdict::healthy;
}

Verdict criticalWarningBit(int bit)
{
    switch (bit) {
    case 0: return Verdict::failed;  // available spare below the drive's threshold
    case 1: return Verdict::watch;   // temperature outside the drive's limits
    case 2: return Verdict::failing; // reliability degraded
    case 3: return Verdict::failed;  // media placed in read-only mode
    case 4: return Verdict::warning; // volatile memory backup failed
    case 5: return Verdict::warning; // persistent memory region read-only or unreliable
    default: return Verdict::healthy;
    }
}

Verdict criticalWarning(std::uint8_t byte)
{
    Verdict worst = Verdict::healthy;
    for (int bit = 0; bit < 8; ++bit) {
        if (byte & (1u << bit)) worst = std::max(worst, criticalWarningBit(bit));
    }
    return worst;
}

} // namespace DriveKit::HealthRules
