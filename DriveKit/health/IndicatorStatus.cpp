/*
 * Maps verdicts to row ratings, merging the two gravest into one and showing unknown as calmly as
 * healthy; a value outside the enumerators also reads ok.
 */
#include "DriveKit/health/IndicatorStatus.h"

namespace DriveKit {

IndicatorStatus indicatorStatus(Verdict verdict)
{
    switch (verdict) {
    case Verdict::healthy: return IndicatorStatus::ok;
    case Verdict::watch: return IndicatorStatus::watch;
    case Verdict::warning: return IndicatorStatus::warning;
    case Verdict::failing:
    case Verdict::failed: return IndicatorStatus::failing;
    case Verdict::unknown: return IndicatorStatus::ok;
    }
    return IndicatorStatus::ok;
}

} // namespace DriveKit
