/*
 * Gives a verdict its localized title and its line of advice, by looking up a fixed key or English
 * sentence through `text`. Neither function keeps any state.
 */
#include "DriveKit/health/Verdict.h"

#include "DriveKit/text/DriveKitText.h"

namespace DriveKit {

std::string verdictTitle(Verdict verdict)
{
    switch (verdict) {
    case Verdict::healthy: return text("tier.healthy");
    case Verdict::watch: return text("tier.watch");
    case Verdict::warning: return text("tier.warning");
    case Verdict::failing: return text("tier.failing");
    case Verdict::failed: return text("tier.failed");
    // Leaves the switch so that unknown and any value outside the enumeration share the final
    // return.
    case Verdict::unknown: break;
    }
    return text("tier.unknown");
}

// The English sentence is itself the lookup key, so rewording it here also means changing the key
// in the translations.
std::string verdictSentence(Verdict verdict)
{
    switch (verdict) {
    case Verdict::healthy: return text("This drive is healthy. Nothing to do.");
    case Verdict::watch: return text("This drive is worth watching. Keep your backups current.");
    case Verdict::warning: return text("This drive needs care. Back it up and plan a replacement.");
    case Verdict::failing: return text("This drive is failing. Copy your data off it now.");
    case Verdict::failed: return text("This drive has failed or is read-only. Copy what you can and replace it.");
    case Verdict::unknown: break;
    }
    return text("Pelloran couldn't read this drive's health data.");
}

} // namespace DriveKit
