#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace DriveKit {

// How many USB requests a transport queued whose completion has not run yet,
// so it can tell when an aborted or finished command has really let go of its
// buffers. The only transport state completions touch: every read and
// change holds the lock.
class InFlight {
public:
    // Before a request is queued.
    void raise();
    // After its completion has run (or when queuing it failed). Never below 0.
    void lower();
    std::int64_t count() const;
    // Waits until nothing is in flight or the time is up: true when nothing is.
    bool waitForNone(std::chrono::duration<double> limit) const;

private:
    mutable std::mutex lock_;
    mutable std::condition_variable changed_;
    std::int64_t count_ = 0;
};

} // namespace DriveKit
