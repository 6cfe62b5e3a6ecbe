/*
 * Converts tiers to stored text and back, ranks them by severity and derives them from verdicts.
 * The switches handle each tier or verdict by name, and the returns after them treat a value
 * outside the enumeration as limited.
 */
#include "DriveKit/health/Tier.h"

namespace DriveKit {

std::string_view tierRawValue(Tier tier)
{
    switch (tier) {
    case Tier::healthy: return "healthy";
    case Tier::watch: return "watch";
    case Tier::warning: return "warning";
    case Tier::failing: return "failing";
    case Tier::failed: return "failed";
    case Tier::limited: return "limited";
    }
    return "limited";
}

std::optional<Tier> tierFromRawValue(std::string_view text)
{
    // Searches with the same function that writes the text, so both directions agree. A new tier
    // must also join `allTiers`, or its text will not be read back.
    for (const Tier tier : allTiers) {
        if (tierRawValue(tier) == text) return tier;
    }
    return std::nullopt;
}

int severityRank(Tier tier)
{
    switch (tier) {
    case Tier::healthy: return 0;
    case Tier::watch: return 1;
    case Tier::warning: return 2;
    case Tier::failing: return 3;
    case Tier::failed: return 4;
    case Tier::limited: return -1;
    }
    return -1;
}

Tier tierOf(Verdict verdict)
{
    switch (verdict) {
    case Verdict::healthy: return Tier::healthy;
    case Verdict::watch: return Tier::watch;
    case Verdict::warning: return Tier::warning;
    case Verdict::failing: return Tier::failing;
    case Verdict::failed: return Tier::failed;
    case Verdict::unknown: return Tier::limited;
    }
    return Tier::limited;
}

} // namespace DriveKit
