/*
 * Counts queued requests under one lock and wakes waiters whenever a request ends.
 */
#include "DriveKit/usb/InFlight.h"

namespace DriveKit {

void InFlight::raise()
{
    std::lock_guard lock(lock_);
    ++count_;
}

void InFlight::lower()
{
    {
        std::lock_guard lock(lock_);
        if (count_ > 0) --count_;
    }
    changed_.notify_all();
}

std::int64_t InFlight::count() const
{
    std::lock_guard lock(lock_);
    return count_;
}

bool InFlight::waitForNone(std::chrono::duration<double> limit) const
{
    // Fixed once, so wake-ups that still leave requests in flight don't extend the wait; a limit
    // of 0 just checks the count.
    const auto deadline = std::chrono::steady_clock::now() +
                          std::chrono::duration_cast<std::chrono::steady_clock::duration>(limit);
    std::unique_lock lock(lock_);
    return changed_.wait_until(lock, deadline, [this] { return count_ == 0; });
}

} // namespace DriveKit
