/*
 * Passes tasks through a locked queue to one thread, which sleeps while the queue is empty.
 */
#include "PelloranWidget/SerialWorker.h"

namespace Pelloran {

SerialWorker::SerialWorker()
{
    thread_ = std::thread([this] {
        while (true) {
            std::function<void()> task;
            {
                std::unique_lock hold(lock_);
                wake_.wait(hold, [this] { return stopping_ || !tasks_.empty(); });
                // Checked before the queue, so stopping wins over waiting tasks.
                if (stopping_) return;
                task = std::move(tasks_.front());
                tasks_.pop_front();
            }
            // The lock is released by now, so a task may call run() itself.
            task();
        }
    });
}

SerialWorker::~SerialWorker()
{
    {
        std::lock_guard hold(lock_);
        stopping_ = true;
        tasks_.clear();
    }
    wake_.notify_all();
    thread_.join();
}

void SerialWorker::run(std::function<void()> task)
{
    {
        std::lock_guard hold(lock_);
        tasks_.push_back(std::move(task));
    }
    wake_.notify_one();
}

} // namespace Pelloran
