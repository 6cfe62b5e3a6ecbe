#include "Pelloran/state/store/DiskWatch.h"
#include "Pelloran/state/store/DriveStore.h"

namespace Pelloran {

void DriveStore::startWatching()
{
    if (!env_.diskArb || !env_.queue || watch_) return;
    watch_ = DiskWatch::start(*env_.diskArb, *env_.queue, [this] { scheduleRefresh(); });
}

void DriveStore::scheduleRefresh()
{
    // A burst of events becomes one refresh 0.7 s after the last of them,
    // and a second 3 s after that one, for what the system settles later.
    if (pendingTask_ && env_.scheduler) env_.scheduler->cancel(*pendingTask_);
    const std::uint64_t generation = ++pendingGeneration_;
    changed(Field::pending);
    pendingTask_ = later(firstDebounceSeconds, [this, generation] {
        if (generation != pendingGeneration_) return;
        std::weak_ptr<Alive> alive = alive_;
        refresh([this, alive, generation] {
            if (!alive.lock() || generation != pendingGeneration_) return; // a newer event took over
            pendingTask_ = later(secondDebounceSeconds, [this, generation] {
                if (generation != pendingGeneration_) return;
                refresh([this, generation] {
                    if (generation == pendingGeneration_) pendingTask_.reset();
                });
            });
        });
    });
}

} // namespace Pelloran
