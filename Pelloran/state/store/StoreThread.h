#pragma once

#include "Support/Clock.h"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace Pelloran {

// The thread the drive store lives on (the application's main thread). Work
// from other threads (a finished drive read, a disk event) reaches the store
// only through `post`, which may be called from any thread; the posted work
// runs later, in order, on the store's thread.
class StoreQueue {
public:
    virtual ~StoreQueue() = default;
    virtual void post(std::function<void()> work) = 0;
};

// Runs slow work (the drive reading) away from the store's thread.
class BackgroundWork {
public:
    virtual ~BackgroundWork() = default;
    virtual void run(std::function<void()> job) = 0;
};

// One thread per job. Destroying it waits for every job that runs.
class ThreadBackgroundWork final : public BackgroundWork {
public:
    ThreadBackgroundWork() = default;
    ~ThreadBackgroundWork() override;
    ThreadBackgroundWork(const ThreadBackgroundWork&) = delete;
    ThreadBackgroundWork& operator=(const ThreadBackgroundWork&) = delete;

    void run(std::function<void()> job) override;
    // Waits until no job runs or the time is up: true when none runs.
    bool idleWithin(std::chrono::milliseconds limit);

private:
    void reapFinished();

    std::mutex mutex_;
    std::condition_variable ended_;
    std::size_t running_ = 0;
    std::vector<std::thread> threads_;
    std::vector<std::thread::id> finished_;
};

// A queue that runs its work only when drained, on the draining thread: the
// store's thread in programs without an event loop (tests, benchmarks, the
// command line). Posting is safe from any thread.
class DrainedQueue final : public StoreQueue {
public:
    void post(std::function<void()> work) override;
    // Runs what was posted, including what the work posts in turn. Returns the number run.
    std::size_t drain();
    // Waits until something is posted (or the time passes), then drains.
    std::size_t waitAndDrain(std::chrono::milliseconds limit);

private:
    std::mutex mutex_;
    std::condition_variable posted_;
    std::deque<std::function<void()>> work_;
};

} // namespace Pelloran

namespace Pelloran {

// A scheduler whose tasks run on the store's thread: the waiting is done by
// another scheduler (a ThreadScheduler on the clock that counts suspend), and
// each task that falls due is posted to the store's queue. A task cancelled
// after it was posted still runs; the store's own checks make that harmless.
class PostingScheduler final : public Support::Scheduler {
public:
    PostingScheduler(Support::Scheduler& waiting, StoreQueue& queue) : waiting_(waiting), queue_(queue) {}
    TaskId schedule(Support::Duration delay, std::function<void()> task) override
    {
        StoreQueue* queue = &queue_;
        return waiting_.schedule(delay, [queue, task = std::move(task)]() mutable { queue->post(std::move(task)); });
    }
    bool cancel(TaskId id) override { return waiting_.cancel(id); }

private:
    Support::Scheduler& waiting_;
    StoreQueue& queue_;
};

} // namespace Pelloran
