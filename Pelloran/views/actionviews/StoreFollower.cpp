/*
 * Folds a burst of store notices into one queued rebuild: the observer added by the constructor
 * raises a flag, and the queued call lowers it.
 */
#include "Pelloran/views/actionviews/StoreFollower.h"

#include <QtCore/QMetaObject>
#include <QtCore/QPointer>

namespace Pelloran {

StoreFollower::StoreFollower(DriveStore& store, QObject* owner, std::function<bool(DriveStore::Field)> wanted,
                             std::function<void()> rebuild)
    : store_(store)
{
    observer_ = store_.observe([this, owner, wanted = std::move(wanted), rebuild = std::move(rebuild)](DriveStore::Field field) {
        if (!wanted(field) || pending_) return;
        pending_ = true;
        QMetaObject::invokeMethod(
            owner,
            [this, rebuild] {
                // Lowered before the rebuild, so that a change reported during it can queue
                // another.
                pending_ = false;
                rebuild();
            },
            Qt::QueuedConnection);
    });
}

StoreFollower::~StoreFollower() { store_.removeObserver(observer_); }

} // namespace Pelloran
