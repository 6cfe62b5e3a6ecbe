#include "Platform/usbhost/TransferWait.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <mutex>
#include <thread>

namespace {

// A condition variable that lets the test act at the moment the event thread
// is about to notify the asking thread.
struct WatchedSignal {
    static inline std::function<void()> notifying;

    std::condition_variable real;

    void notify_all()
    {
        if (notifying) notifying();
        real.notify_all();
    }
    template <typename Predicate>
    void wait(std::unique_lock<std::mutex>& lock, Predicate ended)
    {
        real.wait(lock, ended);
    }
};

TEST(TransferWaitTest, TheAskingThreadIsHeldUntilTheEventThreadHasNotified)
{
    // The asking thread destroys the wait as soon as it returns. Here it comes
    // to wait after the end was recorded and while the event thread is still
    // notifying: returning then would leave the event thread notifying a
    // destroyed condition variable.
    auto wait = std::make_unique<Platform::BasicTransferWait<WatchedSignal>>();
    std::promise<void> askerReturned;
    auto askerReturnedFuture = askerReturned.get_future();
    std::atomic<bool> returnedWhileNotifying{false};
    std::thread asker;
    WatchedSignal::notifying = [&] {
        asker = std::thread([&] {
            wait->wait();
            askerReturned.set_value();
        });
        // Held, the asking thread cannot return; let go, it returns at once,
        // so a bounded look for its return is enough to see it.
        returnedWhileNotifying =
            askerReturnedFuture.wait_for(std::chrono::milliseconds(300)) == std::future_status::ready;
    };
    std::thread events([&] { wait->end(); });
    events.join();
    asker.join();
    WatchedSignal::notifying = nullptr;
    EXPECT_FALSE(returnedWhileNotifying.load());
    EXPECT_EQ(askerReturnedFuture.wait_for(std::chrono::seconds(0)), std::future_status::ready);
}

} // namespace
