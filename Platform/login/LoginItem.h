#pragma once

#include "Support/Result.h"

#include <string>

namespace Platform {

// Whether the application starts when the user logs in. Host:
// AutostartLoginItem (an XDG autostart entry); simulated: RecordingLoginItem.
class LoginItem {
public:
    // The argument a launch at login carries, so the application knows it was not started by hand.
    static constexpr const char* launchArgument = "--login-item";

    virtual ~LoginItem() = default;
    virtual bool isEnabled() const = 0;
    // On failure, the system's description of what went wrong.
    virtual Support::Result<void, std::string> setEnabled(bool enabled) = 0;
};

} // namespace Platform
