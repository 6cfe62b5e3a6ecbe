#pragma once

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace Platform {

// Lets callbacks into a client pass until the client leaves, then waits for
// those already inside. A callback passes with `Pass`; `close` shuts the gate
// and returns once no callback is inside, so nothing calls the client after it
// has gone. A callback that closes the gate itself is not waited for (it
// would wait for itself).
class CallbackGate {
public:
    class Pass {
    public:
        explicit Pass(CallbackGate& gate) : gate_(gate), entered_(gate.enter()) {}
        ~Pass()
        {
            if (entered_) gate_.leave();
        }
        Pass(const Pass&) = delete;
        Pass& operator=(const Pass&) = delete;

        explicit operator bool() const { return entered_; }

    private:
        CallbackGate& gate_;
        bool entered_;
    };

    // Shuts the gate and waits for the callbacks inside on other threads.
    void close();
    bool isOpen() const;

private:
    bool enter();
    void leave();

    mutable std::mutex mutex_;
    std::condition_variable left_;
    bool closed_ = false;
    std::vector<std::thread::id> inside_;
};

} // namespace Platform
