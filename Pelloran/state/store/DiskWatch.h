#pragma once

#include "Platform/diskarb/DiskArb.h"

#include <functional>
#include <memory>
#include <string>

namespace Pelloran {

class StoreQueue;

// The store's watch on the disk arbiter: a whole disk that appears or
// disappears, and any volume mounted or unmounted, is passed to `onEvent` on
// the store's thread (through its queue). Partitions coming and going are
// not events: the arbiter's mount reports cover the volumes on them.
// Destroying the watch unregisters it; no event reaches `onEvent` afterwards.
class DiskWatch {
public:
    // Nothing when the arbiter refuses the registration (the reason is logged).
    static std::unique_ptr<DiskWatch> start(Platform::DiskArb& arbiter, StoreQueue& queue, std::function<void()> onEvent);
    ~DiskWatch();
    DiskWatch(const DiskWatch&) = delete;
    DiskWatch& operator=(const DiskWatch&) = delete;

private:
    struct Shared;
    DiskWatch() = default;

    std::shared_ptr<Shared> shared_;
    std::unique_ptr<Platform::DiskArb::Registration> registration_;
};

} // namespace Pelloran
