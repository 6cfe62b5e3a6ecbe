#pragma once

#include "Pelloran/state/store/DriveStore.h"
#include "Pelloran/state/store/StoreThread.h"

#include <QtCore/QObject>

namespace Pelloran {

// The drive store's queue on the Qt main thread: work posted from any thread
// runs there, in order, from the event loop. Make it on the main thread.
class MainThreadQueue final : public QObject, public StoreQueue {
    Q_OBJECT
public:
    explicit MainThreadQueue(QObject* parent = nullptr);
    void post(std::function<void()> work) override;
};

// Tells Qt views of the store's changes: `changed` is emitted on the main
// thread, where the store lives, once per field that changed. Views read the
// store itself in their slot.
class StoreSignals final : public QObject {
    Q_OBJECT
public:
    explicit StoreSignals(DriveStore& store, QObject* parent = nullptr);
    ~StoreSignals() override;
    DriveStore& store() { return store_; }

signals:
    void changed(int field); // a DriveStore::Field

private:
    DriveStore& store_;
    DriveStore::ObserverId observer_;
};

} // namespace Pelloran
