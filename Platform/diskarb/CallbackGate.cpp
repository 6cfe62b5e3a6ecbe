/*
 * Keeps a list of the threads now inside, guarded by one mutex, so that closing can tell its own
 * thread's entries from those of others.
 */
#include "Platform/diskarb/CallbackGate.h"

#include <algorithm>

namespace Platform {

bool CallbackGate::enter()
{
    std::lock_guard lock(mutex_);
    if (closed_) return false;
    inside_.push_back(std::this_thread::get_id());
    return true;
}

void CallbackGate::leave()
{
    {
        std::lock_guard lock(mutex_);
        const auto found = std::find(inside_.begin(), inside_.end(), std::this_thread::get_id());
        if (found != inside_.end()) inside_.erase(found);
    }
    left_.notify_all();
}

void CallbackGate::close()
{
    std::unique_lock lock(mutex_);
    closed_ = true;
    const auto self = std::this_thread::get_id();
    // The wait releases the mutex, so other threads can still leave; each departure wakes it to
    // test the list again.
    left_.wait(lock, [&] { return std::all_of(inside_.begin(), inside_.end(), [&](auto id) { return id == self; }); });
}

bool CallbackGate::isOpen() const
{
    std::lock_guard lock(mutex_);
    return !closed_;
}

} // namespace Platform
