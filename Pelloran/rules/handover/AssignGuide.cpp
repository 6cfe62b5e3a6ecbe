/*
 * Keeps the guide's phase and nudge count, stores each change before calling the listener on the
 * caller's thread, and supplies the footer sentences.
 */
#include "Pelloran/rules/handover/AssignGuide.h"

#include "Pelloran/rules/catalog/PelloranText.h"

namespace Pelloran {

void AssignGuide::setPhase(Phase phase)
{
    if (phase == phase_) return;
    phase_ = phase;
    // The listener is optional, and calling an empty function would throw.
    if (changed_) changed_();
}

void AssignGuide::nudge()
{
    ++nudges_;
    if (changed_) changed_();
}

std::string AssignGuide::footer(Phase phase)
{
    switch (phase) {
    case Phase::waiting: return text("Waiting for you\u2026");
    case Phase::received: return text("Got it. Reading its health\u2026");
    case Phase::givingBack: return text("Giving the drive back to macOS\u2026");
    case Phase::timedOut: return text("Time ran out, so the drive went back to macOS.");
    }
    return {};
}

} // namespace Pelloran
