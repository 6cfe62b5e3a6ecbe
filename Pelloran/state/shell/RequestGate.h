#pragma once

#include "Support/Clock.h"

#include <optional>

namespace Pelloran {

// Lets at most one request through per interval. A request while the gate is
// closed is dropped, never queued. Times are readings of a monotonic clock; a
// request timed before the last one that passed (a clock that went back)
// passes.
struct RequestGate {
    Support::Duration interval = std::chrono::seconds(5);
    std::optional<Support::Duration> last;

    // True, and remembers the time, when the request passes.
    bool pass(Support::Duration now)
    {
        if (last && now >= *last && now - *last < interval) return false;
        last = now;
        return true;
    }
};

} // namespace Pelloran
