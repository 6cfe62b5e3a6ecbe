/*
 * Maps each hand-over step to its fixed log name; a value outside the enumeration falls back to
 * the first step's.
 */
#include "Pelloran/rules/handover/USBStep.h"

namespace Pelloran {

std::string stepName(USBStep step)
{
    switch (step) {
    case USBStep::unmounting: return "unmounting";
    case USBStep::waitingForAssignment: return "waitingForAssignment";
    case USBStep::reading: return "reading";
    case USBStep::returning: return "returning";
    }
    return "unmounting";
}

} // namespace Pelloran
