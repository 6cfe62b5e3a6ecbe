#pragma once

#include "Support/Result.h"

#include <string>

namespace Platform {

// Whether the application may show notifications, in the words of the
// system's notification settings.
enum class NotificationAuthorization { notDetermined, denied, authorized, provisional, ephemeral };

// One notification, shown at once.
struct NotificationRequest {
    std::string identifier; // unique per request
    std::string title;      // plain text
    std::string body;       // plain text
    bool playsSound = true; // the system's default notification sound

    bool operator==(const NotificationRequest&) const = default;
};

// The system's user-notification service. Host: the freedesktop notification
// server on the session bus (FreedesktopNotifications). Simulated: a recorder
// with a settable authorization state (RecordingNotifications).
class UserNotifications {
public:
    virtual ~UserNotifications() = default;

    virtual NotificationAuthorization authorizationStatus() = 0;
    // Asks for permission to show alerts and play sounds; true when granted.
    virtual Support::Result<bool, std::string> requestAuthorization() = 0;
    virtual Support::Result<void, std::string> add(const NotificationRequest& request) = 0;
};

} // namespace Platform
