/*
 * Sleeps on the wrapped clock slice by slice, testing the flag before each slice.
 */
#include "Support/InterruptibleClock.h"

#include <algorithm>

namespace Support {

// The minimum of a microsecond keeps `sleepFor` finite: a slice of zero would never reduce the
// time left.
InterruptibleClock::InterruptibleClock(Clock& clock, Duration slice)
    : clock_(clock), slice_(std::max<Duration>(slice, std::chrono::microseconds(1)))
{
}

void InterruptibleClock::sleepFor(Duration duration)
{
    for (Duration left = duration; left > Duration::zero() && !interrupted();) {
        const Duration step = std::min(left, slice_);
        clock_.sleepFor(step);
        left -= step;
    }
}

} // namespace Support
