/*
 * Turns the arbiter's callbacks into calls of `onEvent` on the store's queue. start() puts the
 * queue, the handler and the open flag into one Shared block, which the callbacks and the watch
 * own together. tell() posts a task, and that task checks the flag when it runs, not when it is
 * posted.
 */
#include "Pelloran/state/store/DiskWatch.h"

#include "Pelloran/state/store/StoreThread.h"
#include "Support/Logger.h"

#include <atomic>

namespace Pelloran {

struct DiskWatch::Shared {
    StoreQueue* queue = nullptr;
    std::function<void()> onEvent;
    // Cleared when the watch goes, so an event already on the queue does nothing.
    std::shared_ptr<std::atomic<bool>> open = std::make_shared<std::atomic<bool>>(true);

    void tell() const
    {
        // The task gets its own copies, so it can still run after Shared is gone.
        auto flag = open;
        auto handler = onEvent;
        queue->post([flag, handler] {
            if (flag->load()) handler();
        });
    }
};

std::unique_ptr<DiskWatch> DiskWatch::start(Platform::DiskArb& arbiter, StoreQueue& queue, std::function<void()> onEvent)
{
    auto shared = std::make_shared<Shared>();
    // Only the address is kept: the queue must outlive the watch.
    shared->queue = &queue;
    shared->onEvent = std::move(onEvent);

    Platform::DiskArb::Callbacks callbacks;
    // The callbacks run on the arbiter's threads: they only post.
    callbacks.diskAppeared = [shared](const Platform::DiskArb::DiskEvent& event) {
        if (event.isWhole) shared->tell();
    };
    callbacks.diskDisappeared = [shared](const Platform::DiskArb::DiskEvent& event) {
        if (event.isWhole) shared->tell();
    };
    callbacks.mounted = [shared](const Platform::DiskArb::MountEvent&) { shared->tell(); };
    callbacks.unmounted = [shared](const Platform::DiskArb::MountEvent&) { shared->tell(); };

    auto registration = arbiter.watch(std::move(callbacks));
    if (!registration.ok()) {
        static const Support::Logger log{"refresh"};
        log.error("disk watching could not start: {}", registration.error());
        return nullptr;
    }
    // std::make_unique cannot reach the private constructor.
    std::unique_ptr<DiskWatch> watch(new DiskWatch());
    watch->shared_ = std::move(shared);
    watch->registration_ = std::move(registration).value();
    return watch;
}

DiskWatch::~DiskWatch()
{
    // The flag goes first: a callback still running during reset() may post once more, and that
    // task then finds it false.
    shared_->open->store(false);
    registration_.reset(); // waits for a callback that runs
}

} // namespace Pelloran
