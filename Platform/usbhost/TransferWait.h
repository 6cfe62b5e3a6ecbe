#pragma once

#include <condition_variable>
#include <mutex>

namespace Platform {

// One transfer's end, told by its callback on the event thread to the thread
// that asked for the transfer. The asking thread owns it (on its stack) and
// destroys it as soon as `wait` returns, which it may do the moment it sees
// the end, before any notification (it came to wait late, or woke
// spuriously). So `end` notifies while it still holds the lock: the asking
// thread cannot get past the lock, and so cannot destroy this, until the
// event thread has stopped touching it.
//
// `Signal` is the condition variable; tests put one in that watches the
// moment of notifying.
template <typename Signal = std::condition_variable>
class BasicTransferWait {
public:
    // On the event thread.
    void end()
    {
        std::lock_guard lock(mutex_);
        done_ = true;
        ended_.notify_all();
    }

    // On the asking thread; returns once `end` has finished with this.
    void wait()
    {
        std::unique_lock lock(mutex_);
        ended_.wait(lock, [this] { return done_; });
    }

private:
    std::mutex mutex_;
    Signal ended_;
    bool done_ = false;
};

using TransferWait = BasicTransferWait<>;

} // namespace Platform
