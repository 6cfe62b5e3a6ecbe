#pragma once

#include "Support/Clock.h"

#include <atomic>
#include <chrono>

namespace Support {

// A clock whose sleeps can be cut short. `interrupt` ends a sleep under way
// (within one slice) and makes every later sleep return at once, until
// `resume`. Time is the wrapped clock's: a sleep passes on it in slices of at
// most `slice`, so on a test's ManualClock it advances by about as much as
// was slept before the interruption. Safe from any thread.
class InterruptibleClock final : public Clock {
public:
    explicit InterruptibleClock(Clock& clock, Duration slice = std::chrono::milliseconds(50));

    Date now() const override { return clock_.now(); }
    Duration uptime() const override { return clock_.uptime(); }
    void sleepFor(Duration duration) override;

    void interrupt() { interrupted_.store(true); }
    void resume() { interrupted_.store(false); }
    bool interrupted() const { return interrupted_.load(); }

private:
    Clock& clock_;
    Duration slice_;
    std::atomic<bool> interrupted_{false};
};

} // namespace Support
