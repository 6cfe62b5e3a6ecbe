#pragma once

#include "Platform/notifications/UserNotifications.h"

#include <QtCore/QObject>
#include <QtCore/QString>

#include <memory>
#include <optional>

namespace Pelloran {

// The application's notification permission as the desktop last answered it.
// Asking means talking to the desktop's notification server over the session
// bus, which may take its time, so it is never done on the main thread: the
// permission is asked once when this is made, on a worker thread, and again
// whenever a notification server comes onto the session bus or leaves it (a
// desktop started late, a notification daemon restarted). Everyone else reads
// the last answer, which costs nothing.
//
// It stands in for the notifications it wraps: `authorizationStatus` and
// `requestAuthorization` give the last answer (the desktop asks no question
// of its own, so a request has nothing more to learn), and each request also
// asks again in the background; `add` is passed through. Until the first
// answer the permission reads as authorized, as the Settings page assumes
// before its first read: a notification posted before then is tried, and a
// server that is not there refuses it. Main thread only.
class NotificationPermission final : public QObject, public Platform::UserNotifications {
    Q_OBJECT

public:
    // Watches the notification server on the bus at `busAddress`; none: the session bus.
    explicit NotificationPermission(std::shared_ptr<Platform::UserNotifications> notifications,
                                    std::optional<QString> busAddress = std::nullopt, QObject* parent = nullptr);
    ~NotificationPermission() override;

    // The last answer; none before the first.
    std::optional<Platform::NotificationAuthorization> answer() const { return answer_; }
    // Asks again on a worker thread; an ask already under way is followed by one more.
    void ask();
    // How many times the desktop was asked (started asks).
    int asks() const { return asks_; }

    Platform::NotificationAuthorization authorizationStatus() override;
    Support::Result<bool, std::string> requestAuthorization() override;
    Support::Result<void, std::string> add(const Platform::NotificationRequest& request) override;

signals:
    // The answer changed.
    void changed();

private:
    struct Mailbox;
    void answered(Platform::NotificationAuthorization status);

    std::shared_ptr<Platform::UserNotifications> notifications_;
    std::shared_ptr<Mailbox> mailbox_;
    QString connectionName_;
    std::optional<Platform::NotificationAuthorization> answer_;
    bool asking_ = false;
    bool askAgain_ = false;
    int asks_ = 0;
};

} // namespace Pelloran
