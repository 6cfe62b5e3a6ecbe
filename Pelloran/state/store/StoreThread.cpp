/*
 * Runs each job on its own thread, counted until it ends, and keeps posted work in a queue that
 * the draining thread empties. Each class guards its state with a mutex, released while a job or
 * posted work runs, so that work may call back in.
 */
#include "Pelloran/state/store/StoreThread.h"

#include <algorithm>

namespace Pelloran {

ThreadBackgroundWork::~ThreadBackgroundWork()
{
    std::vector<std::thread> threads;
    {
        std::lock_guard lock(mutex_);
        // Swapped out so the joins run without the mutex: an ending job needs it to record itself,
        // and would deadlock.
        threads.swap(threads_);
    }
    for (auto& thread : threads) {
        if (thread.joinable()) thread.join();
    }
}

void ThreadBackgroundWork::reapFinished()
{
    // Called with the mutex held: joins the threads whose job has ended, so
    // a long-lived store does not collect one finished thread per refresh.
    for (const auto id : finished_) {
        const auto found = std::find_if(threads_.begin(), threads_.end(), [&](const std::thread& t) { return t.get_id() == id; });
        if (found != threads_.end()) {
            // Joining under the mutex cannot deadlock: a listed thread has finished its last
            // locked section.
            found->join();
            threads_.erase(found);
        }
    }
    finished_.clear();
}

void ThreadBackgroundWork::run(std::function<void()> job)
{
    std::lock_guard lock(mutex_);
    reapFinished();
    ++running_;
    // A quick job cannot list its id before its thread is stored, since that needs the mutex held
    // here.
    threads_.emplace_back([this, job = std::move(job)] {
        job();
        {
            std::lock_guard done(mutex_);
            finished_.push_back(std::this_thread::get_id());
            --running_;
        }
        ended_.notify_all();
    });
}

bool ThreadBackgroundWork::idleWithin(std::chrono::milliseconds limit)
{
    std::unique_lock lock(mutex_);
    return ended_.wait_for(lock, limit, [this] { return running_ == 0; });
}

void DrainedQueue::post(std::function<void()> work)
{
    {
        std::lock_guard lock(mutex_);
        work_.push_back(std::move(work));
    }
    posted_.notify_all();
}

std::size_t DrainedQueue::drain()
{
    std::size_t ran = 0;
    for (;;) {
        std::function<void()> next;
        {
            std::lock_guard lock(mutex_);
            if (work_.empty()) return ran;
            // Taken off the queue before it runs, so work that posts more finds the mutex free.
            next = std::move(work_.front());
            work_.pop_front();
        }
        next();
        ++ran;
    }
}

std::size_t DrainedQueue::waitAndDrain(std::chrono::milliseconds limit)
{
    {
        std::unique_lock lock(mutex_);
        // On a timeout the drain finds nothing and returns 0.
        posted_.wait_for(lock, limit, [this] { return !work_.empty(); });
    }
    return drain();
}

} // namespace Pelloran
