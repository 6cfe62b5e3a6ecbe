#pragma once

#include "Support/IsoDate.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

namespace Support {

using Duration = std::chrono::nanoseconds;

// Time as timed code sees it. `now` is wall time, for stored dates; `uptime`
// is a monotonic clock that keeps counting through sleep, for intervals and
// timeouts, so a wall-clock step never looks like elapsed time.
class Clock {
public:
    virtual ~Clock() = default;
    virtual Date now() const = 0;
    virtual Duration uptime() const = 0;
    // Blocks the calling thread for the duration (a fake clock advances instead).
    virtual void sleepFor(Duration duration) = 0;
    // Blocks until `ready()` holds or `timeout` has passed on this clock, and
    // says whether it holds. `lock` holds the mutex that guards what `ready`
    // reads; whoever makes it true does so under that mutex and then notifies
    // `changed`, so no answer is missed between a look and the wait. This
    // clock, which can only sleep, looks again every 10 ms of its own time.
    virtual bool waitFor(std::unique_lock<std::mutex>& lock, std::condition_variable& changed, Duration timeout,
                         const std::function<bool()>& ready);

    // Seconds of uptime since an earlier uptime reading.
    double secondsSince(Duration start) const { return std::chrono::duration<double>(uptime() - start).count(); }
};

// Runs callbacks after a delay measured on a Clock's uptime.
class Scheduler {
public:
    using TaskId = std::uint64_t;
    virtual ~Scheduler() = default;
    virtual TaskId schedule(Duration delay, std::function<void()> task) = 0;
    // True when the task had not started yet and will now never run.
    virtual bool cancel(TaskId id) = 0;
};

// The machine's clocks: system time and CLOCK_BOOTTIME.
class SystemClock final : public Clock {
public:
    static SystemClock& shared();
    Date now() const override;
    Duration uptime() const override;
    void sleepFor(Duration duration) override;
    // Wakes as soon as `changed` is notified.
    bool waitFor(std::unique_lock<std::mutex>& lock, std::condition_variable& changed, Duration timeout,
                 const std::function<bool()>& ready) override;
};

// Runs tasks on one worker thread of its own, in order of due time. Destroying
// it cancels what has not run and waits for a running task to finish.
class ThreadScheduler final : public Scheduler {
public:
    explicit ThreadScheduler(const Clock& clock = SystemClock::shared());
    ~ThreadScheduler() override;
    ThreadScheduler(const ThreadScheduler&) = delete;
    ThreadScheduler& operator=(const ThreadScheduler&) = delete;

    TaskId schedule(Duration delay, std::function<void()> task) override;
    bool cancel(TaskId id) override;

private:
    void run();

    const Clock& clock_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::multimap<Duration, std::pair<TaskId, std::function<void()>>> tasks_;
    TaskId nextId_ = 1;
    bool stopping_ = false;
    std::thread worker_;
};

// A clock and scheduler that move only when told to. `advance` runs every task
// that falls due, in due order (equal times in the order scheduled), on the
// calling thread, with `uptime` set to each task's due time as it runs.
class ManualClock final : public Clock, public Scheduler {
public:
    explicit ManualClock(Date start = dateFromUnixSeconds(1'765'000'000), Duration startUptime = std::chrono::hours(1));

    Date now() const override;
    Duration uptime() const override;
    // Advances time instead of blocking, running what falls due.
    void sleepFor(Duration duration) override;
    // Runs what falls due within the timeout, one task at a time, until
    // `ready()` holds: time stops at the task that made it true, or at the
    // timeout. An answer only another thread could give never comes here.
    bool waitFor(std::unique_lock<std::mutex>& lock, std::condition_variable& changed, Duration timeout,
                 const std::function<bool()>& ready) override;

    TaskId schedule(Duration delay, std::function<void()> task) override;
    bool cancel(TaskId id) override;

    void advance(Duration duration);
    // Moves wall time alone, as a user changing the system time would.
    void setNow(Date date);
    std::size_t pendingTasks() const;

private:
    // Runs the first task due by `until`, with uptime at its due time; false when none is.
    bool runNextDue(Duration until);

    mutable std::recursive_mutex mutex_;
    Date wallAtZero_;   // wall time corresponding to uptime 0
    Duration uptime_;
    std::multimap<Duration, std::pair<TaskId, std::function<void()>>> tasks_;
    TaskId nextId_ = 1;
};

} // namespace Support
