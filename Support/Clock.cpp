/*
 * Passes time in three ways: on the machine's own clocks, on a worker thread that runs delayed
 * tasks, and on a clock moved by hand that runs its tasks itself. Timed waits turn their timeout
 * into a deadline in uptime, then test `ready` under the caller's lock and give that lock up while
 * time passes. Both schedulers key their tasks by due uptime, so the first entry is the next to
 * run, and both take a task off the map and release their own lock before calling it.
 */
#include "Support/Clock.h"

#include <algorithm>
#include <ctime>

namespace Support {

namespace {

// The uptime a wait of `timeout` from `now` ends at; the longest waits end at the end of time.
Duration waitDeadline(Duration now, Duration timeout)
{
    // A negative timeout counts as zero and gives a deadline of now.
    const Duration left = std::max(timeout, Duration::zero());
    // Compared by subtraction because `now + left` could overflow: at an uptime of 1 hour, a
    // timeout of Duration::max() is more than max minus 1 hour, so the deadline becomes max.
    return left > Duration::max() - now ? Duration::max() : now + left;
}

} // namespace

bool Clock::waitFor(std::unique_lock<std::mutex>& lock, std::condition_variable&, Duration timeout,
                    const std::function<bool()>& ready)
{
    constexpr Duration lookEvery = std::chrono::milliseconds(10);
    const Duration deadline = waitDeadline(uptime(), timeout);
    while (!ready()) {
        const Duration now = uptime();
        // The deadline is tested after `ready`, so an answer that came during the last sleep still
        // counts.
        if (now >= deadline) return false;
        // The thread that makes `ready` true needs this mutex, so it must be free during the sleep
        // and held again before the next look.
        lock.unlock();
        sleepFor(std::min(deadline - now, lookEvery));
        lock.lock();
    }
    return true;
}

SystemClock& SystemClock::shared()
{
    static SystemClock clock;
    return clock;
}

Date SystemClock::now() const { return std::chrono::system_clock::now(); }

Duration SystemClock::uptime() const
{
    timespec spec{};
    clock_gettime(CLOCK_BOOTTIME, &spec);
    return std::chrono::seconds{spec.tv_sec} + std::chrono::nanoseconds{spec.tv_nsec};
}

void SystemClock::sleepFor(Duration duration)
{
    if (duration > Duration::zero()) std::this_thread::sleep_for(duration);
}

bool SystemClock::waitFor(std::unique_lock<std::mutex>& lock, std::condition_variable& changed, Duration timeout,
                          const std::function<bool()>& ready)
{
    const Duration deadline = waitDeadline(uptime(), timeout);
    while (!ready()) {
        const Duration now = uptime();
        // A notification, the end of a slice and a spurious wake-up all lead back here; the loop
        // never needs to know which it was.
        if (now >= deadline) return false;
        // The condition variable measures steady time, which stops during
        // suspend while uptime does not: wait in slices of at most a second.
        changed.wait_for(lock, std::min<Duration>(deadline - now, std::chrono::seconds(1)));
    }
    return true;
}

// The worker uses the other members at once, so `worker_` has to stay the last one declared in the
// class.
ThreadScheduler::ThreadScheduler(const Clock& clock) : clock_(clock), worker_([this] { run(); }) {}

// The flag is set under the mutex so the worker cannot miss it between its test and its wait. The
// lock is released before the join because the worker needs it to leave its loop. A task must not
// destroy its own scheduler: a thread cannot join itself.
ThreadScheduler::~ThreadScheduler()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        tasks_.clear();
    }
    wake_.notify_all();
    worker_.join();
}

Scheduler::TaskId ThreadScheduler::schedule(Duration delay, std::function<void()> task)
{
    std::lock_guard lock(mutex_);
    const TaskId id = nextId_++;
    // A multimap keeps equal keys in the order inserted, so tasks due at the same time run in the
    // order scheduled.
    tasks_.emplace(clock_.uptime() + std::max(delay, Duration::zero()), std::make_pair(id, std::move(task)));
    // The new task may be due before the one the worker is waiting for.
    wake_.notify_all();
    return id;
}

// Searches every entry because the map is ordered by time, not by id. A task that has started is
// already off the map, so the answer for it is false.
bool ThreadScheduler::cancel(TaskId id)
{
    std::lock_guard lock(mutex_);
    for (auto it = tasks_.begin(); it != tasks_.end(); ++it) {
        if (it->second.first == id) {
            tasks_.erase(it);
            return true;
        }
    }
    return false;
}

void ThreadScheduler::run()
{
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        if (tasks_.empty()) {
            wake_.wait(lock);
            continue;
        }
        const auto due = tasks_.begin()->first;
        const auto now = clock_.uptime();
        if (due > now) {
            // Wait in short slices: the condition variable measures steady time,
            // which stops during suspend while uptime does not.
            wake_.wait_for(lock, std::min<Duration>(due - now, std::chrono::seconds(1)));
            // Starts over instead of running the task: during the wait it may have been cancelled,
            // or an earlier one added.
            continue;
        }
        auto task = std::move(tasks_.begin()->second.second);
        // Erased before the lock is released, so `cancel` cannot claim a task that is about to
        // run. Called without the lock, the task may itself schedule or cancel.
        tasks_.erase(tasks_.begin());
        lock.unlock();
        task();
        lock.lock();
    }
}

// Stores the wall time at uptime 0: a start of 12:00 with an uptime of 1 hour gives 11:00, and
// `now` adds the uptime back.
ManualClock::ManualClock(Date start, Duration startUptime) : wallAtZero_(start - startUptime), uptime_(startUptime) {}

Date ManualClock::now() const
{
    std::lock_guard lock(mutex_);
    return wallAtZero_ + std::chrono::duration_cast<std::chrono::system_clock::duration>(uptime_);
}

Duration ManualClock::uptime() const
{
    std::lock_guard lock(mutex_);
    return uptime_;
}

void ManualClock::sleepFor(Duration duration) { advance(duration); }

bool ManualClock::waitFor(std::unique_lock<std::mutex>& lock, std::condition_variable&, Duration timeout,
                          const std::function<bool()>& ready)
{
    const Duration deadline = waitDeadline(uptime(), timeout);
    while (!ready()) {
        lock.unlock();
        const bool ran = runNextDue(deadline);
        if (!ran) {
            std::lock_guard own(mutex_);
            // No task is left before the deadline, so time moves straight to it; max keeps time
            // from going back if a task advanced the clock further.
            uptime_ = std::max(uptime_, deadline);
        }
        lock.lock();
        // One last look, since `ready` may depend on the time just reached.
        if (!ran) return ready();
    }
    return true;
}

Scheduler::TaskId ManualClock::schedule(Duration delay, std::function<void()> task)
{
    std::lock_guard lock(mutex_);
    const TaskId id = nextId_++;
    tasks_.emplace(uptime_ + std::max(delay, Duration::zero()), std::make_pair(id, std::move(task)));
    return id;
}

bool ManualClock::cancel(TaskId id)
{
    std::lock_guard lock(mutex_);
    for (auto it = tasks_.begin(); it != tasks_.end(); ++it) {
        if (it->second.first == id) {
            tasks_.erase(it);
            return true;
        }
    }
    return false;
}

bool ManualClock::runNextDue(Duration until)
{
    std::unique_lock lock(mutex_);
    if (tasks_.empty() || tasks_.begin()->first > until) return false;
    auto entry = tasks_.begin();
    uptime_ = std::max(uptime_, entry->first);
    auto task = std::move(entry->second.second);
    tasks_.erase(entry);
    lock.unlock();
    task();
    return true;
}

void ManualClock::advance(Duration duration)
{
    // The target is fixed before tasks move the uptime. Advancing 10 s with a task that
    // reschedules itself every 3 s runs it at 3, 6 and 9 s and ends at 10 s.
    const Duration target = uptime() + std::max(duration, Duration::zero());
    while (runNextDue(target)) {
    }
    std::lock_guard lock(mutex_);
    uptime_ = std::max(uptime_, target);
}

void ManualClock::setNow(Date date)
{
    std::lock_guard lock(mutex_);
    // Only the wall time at uptime 0 changes, so waiting tasks keep their due times.
    wallAtZero_ = date - std::chrono::duration_cast<std::chrono::system_clock::duration>(uptime_);
}

std::size_t ManualClock::pendingTasks() const
{
    std::lock_guard lock(mutex_);
    return tasks_.size();
}

} // namespace Support
