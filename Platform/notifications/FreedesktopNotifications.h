#pragma once

#include "Platform/notifications/UserNotifications.h"

#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace Platform {

// Notifications through the freedesktop notification server on the session
// bus (org.freedesktop.Notifications). A Linux desktop asks no per-application
// permission before showing them: a reachable server counts as authorized, no
// server (no session bus, or nobody serving notifications) as denied, and the
// permission request answers the same way without asking anyone.
//
// Titles and bodies are plain text: a server that reads markup in bodies gets
// the body with its markup characters escaped, so a drive's name is shown as
// written. The request's identifier is the application's own; the server
// assigns numbers of its own, which are not kept.
class FreedesktopNotifications final : public UserNotifications {
public:
    // Without an address, the user's session bus.
    explicit FreedesktopNotifications(std::optional<std::string> busAddress = std::nullopt);

    NotificationAuthorization authorizationStatus() override;
    Support::Result<bool, std::string> requestAuthorization() override;
    Support::Result<void, std::string> add(const NotificationRequest& request) override;

    // The server's capabilities, or why the server cannot be reached.
    Support::Result<std::vector<std::string>, std::string> capabilities();

    // Escapes the characters a markup-reading server would interpret.
    static std::string escapedBody(const std::string& text);

private:
    std::optional<std::string> busAddress_;
    std::mutex mutex_;
};

} // namespace Platform
