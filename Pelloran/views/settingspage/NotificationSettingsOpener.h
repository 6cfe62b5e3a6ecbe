#pragma once

#include "Pelloran/state/settingsdata/NotificationSettingsCommand.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace Pelloran {

// Opens the system's settings for the application's notifications, where
// the user allows what the application was refused.
class NotificationSettingsOpener {
public:
    struct Outcome {
        enum class Kind {
            opened,    // the settings were asked to open
            noneKnown, // this desktop has no notification settings we know how to open
            failed,    // the settings program could not be started
        };
        Kind kind = Kind::opened;
        std::string reason; // for `failed`: why

        bool operator==(const Outcome&) const = default;
    };

    virtual ~NotificationSettingsOpener() = default;
    virtual Outcome open() = 0;
};

// This computer's desktop: the desktop's own settings program, opened at its
// notifications page, started directly with a fixed argument list and left
// to run on its own.
class DesktopNotificationSettings final : public NotificationSettingsOpener {
public:
    // Starts a program with its arguments, detached; on failure, why.
    using Starter = std::function<std::optional<std::string>(const NotificationSettingsCommand::Command&)>;

    // The desktop named by XDG_CURRENT_DESKTOP, programs found in PATH,
    // started as a detached process (never while tests run).
    DesktopNotificationSettings();
    DesktopNotificationSettings(std::string currentDesktop, NotificationSettingsCommand::Finder find, Starter start);

    Outcome open() override;

private:
    std::string currentDesktop_;
    NotificationSettingsCommand::Finder find_;
    Starter start_;
};

// The simulated machine's: it opens nothing and keeps each request.
class RecordingNotificationSettings final : public NotificationSettingsOpener {
public:
    Outcome open() override
    {
        ++requests_;
        return {};
    }
    int requests() const { return requests_; }

private:
    int requests_ = 0;
};

} // namespace Pelloran
