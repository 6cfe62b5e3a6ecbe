/*
 * Carries work and store changes into Qt: posted closures become queued calls on the queue
 * object's thread, and observer callbacks become signals.
 */
#include "Pelloran/state/storeview/StoreSignals.h"

#include <QtCore/QMetaObject>

namespace Pelloran {

MainThreadQueue::MainThreadQueue(QObject* parent) : QObject(parent) {}

void MainThreadQueue::post(std::function<void()> work)
{
    QMetaObject::invokeMethod(this, [work = std::move(work)] { work(); }, Qt::QueuedConnection);
}

StoreSignals::StoreSignals(DriveStore& store, QObject* parent) : QObject(parent), store_(store)
{
    observer_ = store_.observe([this](DriveStore::Field field) { emit changed(static_cast<int>(field)); });
}

// The observer holds this, so it must go first; the store must outlive this object.
StoreSignals::~StoreSignals() { store_.removeObserver(observer_); }

} // namespace Pelloran
