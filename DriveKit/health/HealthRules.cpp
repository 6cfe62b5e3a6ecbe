/*
 * Turns single drive readings into verdicts by fixed limits, with no state between calls. Spare
 * capacity passes through usableSpareThreshold() first, and spareMessage() asks spare() for the
 * verdict before it picks a sentence, so wording and verdict agree. The critical-warning byte is
 * judged bit by bit and the worst bit wins. Several count rules share mediaErrors().
 */
#include "DriveKit/health/HealthRules.h"

#include "DriveKit/text/DriveKitText.h"
#include "DriveKit/text/LocalFormat.h"

#include <algorithm>

namespace DriveKit::HealthRules {

// A threshold outside the range, such as 0 or 95, counts as none, so only the fixed limits and the
// alarm then apply.
std::optional<std::int64_t> usableSpareThreshold(std::optional<std::int64_t> threshold)
{
    if (threshold && *threshold >= 1 && *threshold <= 89) return threshold;
    return std::nullopt;
}

// The first match decides, so the order runs mostly from severe to mild. With a threshold of 60, a
// spare of 60 is failed, 65 failing, 80 warning and 81 watch. Without one, 9 is failing, 49
// warning, 89 watch and 90 healthy.
Verdict spare(std::int64_t spare, std::optional<std::int64_t> threshold, bool alarm)
{
    const auto usable = usableSpareThreshold(threshold);
    if (alarm) return Verdict::failed;
    if (spare < 1) return Verdict::failed;
    if (usable && spare <= *usable) return Verdict::failed;
    if (spare < 10) return Verdict::failing;
    // Checked before the 90 % rule: with a threshold of 89, 92 % is close to it.
    if (usable && spare <= *usable + 5) return Verdict::failing;
    if (spare >= 90) return Verdict::healthy;
    if (spare < 50) return Verdict::warning;
    if (usable && spare <= *usable + 20) return Verdict::warning;
    return Verdict::watch;
}

std::optional<std::string> spareMessage(std::int64_t spare, std::optional<std::int64_t> threshold, bool alarm)
{
    const std::string value = LocalFormat::percent(spare);
    // The parameter hides the function of the same name, hence the qualified call.
    switch (HealthRules::spare(spare, threshold, alarm)) {
    case Verdict::healthy:
    case Verdict::unknown: return std::nullopt;
    case Verdict::watch: return formatted("Spare capacity has started to shrink (%@).", {value});
    case Verdict::warning: return formatted("Spare capacity has dropped to %@.", {value});
    case Verdict::failing:
        if (usableSpareThreshold(threshold)) {
            return formatted("Spare capacity is close to the critical threshold (%@).", {value});
        }
        // Without a usable threshold, failing can only come from a spare under 10, so no threshold
        // is mentioned.
        return formatted("Spare capacity is nearly used up (%@).", {value});
    case Verdict::failed:
        // The causes are tested in the order spare() uses. Past the first two, only a usable
        // threshold can have led here.
        if (alarm) return formatted("The drive reports spare capacity below its critical threshold (%@).", {value});
        if (spare < 1) return text("The drive has no spare capacity left.");
        return formatted("Spare capacity is at or below the critical threshold (%@).", {value});
    }
    return std::nullopt;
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

// A byte of 0x06 sets bits 1 and 2, watch and failing, and gives failing. Reserved bits rate
// healthy and so never change the result.
Verdict criticalWarning(std::uint8_t byte)
{
    Verdict worst = Verdict::healthy;
    for (int bit = 0; bit < 8; ++bit) {
        if (byte & (1u << bit)) worst = std::max(worst, criticalWarningBit(bit));
    }
    return worst;
}

Verdict temperatureWarning(std::uint8_t byte) { return (byte & 0x02) ? Verdict::watch : Verdict::healthy; }

Verdict mediaErrors(std::uint64_t count) { return count > 0 ? Verdict::warning : Verdict::healthy; }
// Shares the media-error limit: a change there also moves this rule and spinRetries().
Verdict reportedUncorrectable(std::uint64_t count) { return mediaErrors(count); }
Verdict spinRetries(std::uint64_t count) { return mediaErrors(count); }
Verdict commandTimeouts(std::uint64_t count) { return count > 0 ? Verdict::watch : Verdict::healthy; }
Verdict offlineUncorrectable(std::uint64_t count) { return count > 0 ? Verdict::failing : Verdict::healthy; }

Verdict reallocated(std::uint64_t count)
{
    if (count > 10) return Verdict::warning;
    if (count >= 1) return Verdict::watch;
    return Verdict::healthy;
}

// Mirrors lifeLeft(): 90 used matches 10 left, and 70 used matches 30 left.
Verdict percentageUsed(std::int64_t percentageUsed)
{
    if (percentageUsed >= 90) return Verdict::warning;
    if (percentageUsed >= 70) return Verdict::watch;
    return Verdict::healthy;
}

Verdict lifeLeft(std::int64_t percent)
{
    if (percent <= 10) return Verdict::warning;
    if (percent <= 30) return Verdict::watch;
    return Verdict::healthy;
}

Verdict ataTemperature(std::int64_t celsius, std::optional<bool> isSSD)
{
    // An empty optional does not equal true, so a drive of unknown kind gets the lower limit: 60
    // °C is watch there but healthy on a known solid-state drive.
    const std::int64_t hot = isSSD == true ? 70 : 55;
    return celsius >= hot ? Verdict::watch : Verdict::healthy;
}

Verdict attribute(const ATAAttribute& attribute)
{
    if (!attribute.isFailingNow()) return Verdict::healthy;
    return attribute.isPrefailure() ? Verdict::failing : Verdict::warning;
}

// No entry counts as healthy: a drive without a logged test is not marked down.
Verdict selfTest(const std::optional<SelfTest::Entry>& entry)
{
    return entry && SelfTest::failed(entry->outcome) ? Verdict::failing : Verdict::healthy;
}

} // namespace DriveKit::HealthRules
