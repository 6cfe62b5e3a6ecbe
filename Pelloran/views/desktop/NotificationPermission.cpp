/*
 * Keeps the last known notification authorization and refreshes it on detached worker threads, so
 * the owner's thread never waits for the query. A worker posts its result back through the shared
 * mailbox, and answered() stores it on the owner's thread and emits changed. The ask flags and the
 * answer are touched only on that thread, so just the mailbox needs a lock.
 */
#include "Pelloran/views/desktop/NotificationPermission.h"

#include <QtCore/QMetaObject>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusServiceWatcher>

#include <atomic>
#include <mutex>
#include <thread>

namespace Pelloran {

// Where a worker leaves its answer: it is posted to the permission only while
// the permission lives, and the permission's end waits for no worker.
struct NotificationPermission::Mailbox {
    std::mutex mutex;
    NotificationPermission* owner = nullptr;
};

NotificationPermission::NotificationPermission(std::shared_ptr<Platform::UserNotifications> notifications,
                                               std::optional<QString> busAddress, QObject* parent)
    : QObject(parent), notifications_(std::move(notifications)), mailbox_(std::make_shared<Mailbox>())
{
    mailbox_->owner = this;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (busAddress) {
        // Connection names are shared by the whole process, so the counter gives each instance its
        // own; a reused name would hand back the existing connection.
        static std::atomic<int> serial{0};
        connectionName_ = QStringLiteral("pelloran-notification-permission-%1").arg(serial++);
        bus = QDBusConnection::connectToBus(*busAddress, connectionName_);
    }
    if (bus.isConnected()) {
        auto* watcher = new QDBusServiceWatcher(QStringLiteral("org.freedesktop.Notifications"), bus,
                                                QDBusServiceWatcher::WatchForOwnerChange, this);
        connect(watcher, &QDBusServiceWatcher::serviceOwnerChanged, this, [this] { ask(); });
    }
    ask();
}

NotificationPermission::~NotificationPermission()
{
    {
        // Under the lock a worker either has already queued its call, which Qt drops with the
        // receiver, or finds null and posts nothing.
        std::lock_guard lock(mailbox_->mutex);
        mailbox_->owner = nullptr;
    }
    if (!connectionName_.isEmpty()) QDBusConnection::disconnectFromBus(connectionName_);
}

void NotificationPermission::ask()
{
    // At most one query runs at a time: three calls during an ask set one flag and lead to one
    // further ask.
    if (asking_) {
        askAgain_ = true;
        return;
    }
    asking_ = true;
    ++asks_;
    // The worker keeps the notifications and the mailbox alive as long as it needs them.
    std::thread([notifications = notifications_, mailbox = mailbox_] {
        const auto status = notifications->authorizationStatus();
        std::lock_guard lock(mailbox->mutex);
        if (NotificationPermission* owner = mailbox->owner) {
            QMetaObject::invokeMethod(owner, [owner, status] { owner->answered(status); }, Qt::QueuedConnection);
        }
    }).detach();
}

void NotificationPermission::answered(Platform::NotificationAuthorization status)
{
    asking_ = false;
    // answer_ starts empty, so the first answer differs even when it is authorized.
    const bool differs = answer_ != status;
    answer_ = status;
    // asking_ is already false here; otherwise ask() would only set the flag again.
    if (askAgain_) {
        askAgain_ = false;
        ask();
    }
    if (differs) emit changed();
}

Platform::NotificationAuthorization NotificationPermission::authorizationStatus()
{
    return answer_.value_or(Platform::NotificationAuthorization::authorized);
}

Support::Result<bool, std::string> NotificationPermission::requestAuthorization()
{
    // This ask answers later through the event loop, so the value returned is the one known before
    // it.
    ask();
    return authorizationStatus() == Platform::NotificationAuthorization::authorized;
}

Support::Result<void, std::string> NotificationPermission::add(const Platform::NotificationRequest& request)
{
    return notifications_->add(request);
}

} // namespace Pelloran
