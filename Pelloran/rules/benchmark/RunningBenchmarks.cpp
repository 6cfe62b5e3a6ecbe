/*
 * Holds the keys of drives under test in one shared set, with a mutex around each operation; a
 * successful claim lasts until its key is released.
 */
#include "Pelloran/rules/benchmark/RunningBenchmarks.h"

namespace Pelloran {

RunningBenchmarks& RunningBenchmarks::shared()
{
    static RunningBenchmarks running;
    return running;
}

bool RunningBenchmarks::claim(const std::string& driveKey)
{
    std::lock_guard lock(mutex_);
    // Checking and inserting are one step under the lock, so two simultaneous claims cannot both
    // succeed.
    return keys_.insert(driveKey).second;
}

void RunningBenchmarks::release(const std::string& driveKey)
{
    std::lock_guard lock(mutex_);
    keys_.erase(driveKey);
}

bool RunningBenchmarks::isRunning(const std::string& driveKey) const
{
    std::lock_guard lock(mutex_);
    return keys_.count(driveKey) != 0;
}

} // namespace Pelloran
