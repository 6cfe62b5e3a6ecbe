#pragma once

#include "Pelloran/state/store/DriveStore.h"

#include <QtCore/QObject>

#include <functional>

namespace Pelloran {

// Keeps a view in step with the store: after the store tells of a field that
// `wanted` accepts, `rebuild` runs on the next turn of the event loop, once
// however many changes came in that turn (a button's own click changes the
// store, and the button must not be taken down inside it). Nothing runs once
// the owner is gone; the follower must not outlive the store.
class StoreFollower {
public:
    StoreFollower(DriveStore& store, QObject* owner, std::function<bool(DriveStore::Field)> wanted,
                  std::function<void()> rebuild);
    ~StoreFollower();
    StoreFollower(const StoreFollower&) = delete;
    StoreFollower& operator=(const StoreFollower&) = delete;

private:
    DriveStore& store_;
    DriveStore::ObserverId observer_ = 0;
    bool pending_ = false;
};

} // namespace Pelloran
