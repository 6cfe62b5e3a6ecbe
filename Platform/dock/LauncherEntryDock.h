#pragma once

#include "Platform/dock/Dock.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace Platform {

class SessionBus;

// The dock on a Linux desktop. A dock that follows the Unity launcher-entry
// protocol (Ubuntu's dock, Dash to Dock, Plank, KDE's task manager) reads a
// badge count and a progress bar from the com.canonical.Unity.LauncherEntry
// "Update" signal on the session bus, sent for the application's desktop
// entry; this sends it. Where no dock listens, or there is no session bus,
// the signal reaches nobody and nothing is shown: that is the whole fallback.
//
// Linux has no accessory mode: a task bar lists an application's windows, so
// one without a window open already shows no icon. The policy is kept for the
// application to read; activation is the application's own (it raises its
// window), given as a callback.
class LauncherEntryDock final : public Dock {
public:
    static constexpr const char* desktopEntry = "pelloran.desktop";

    // `applicationFolders`: where desktop entries are looked for; none: the
    // XDG data folders' "applications" ($XDG_DATA_HOME, then $XDG_DATA_DIRS).
    explicit LauncherEntryDock(std::function<void()> activateApplication,
                               std::optional<std::string> busAddress = std::nullopt,
                               std::optional<std::vector<std::filesystem::path>> applicationFolders = std::nullopt);
    ~LauncherEntryDock() override;

    ActivationPolicy activationPolicy() const override;
    void setActivationPolicy(ActivationPolicy policy) override;
    void activate() override;
    // The launcher entry shows counts only: a label that is a whole number is
    // shown as its count; any other label shows nothing.
    void setBadge(std::optional<std::string> label) override;
    void setProgress(std::optional<double> fraction) override;
    // A dock shows the badge and progress of an application whose desktop
    // entry it finds: without pelloran.desktop in an applications folder,
    // nothing sent here is ever seen.
    bool showsProgress() const override;

private:
    void sendLocked();

    std::function<void()> activateApplication_;
    std::optional<std::string> busAddress_;
    std::optional<std::vector<std::filesystem::path>> applicationFolders_;
    mutable std::mutex mutex_;
    ActivationPolicy policy_ = ActivationPolicy::accessory;
    std::optional<long long> count_;
    std::optional<double> progress_;
    // Kept open: a dock forgets an entry whose sender leaves the bus.
    std::unique_ptr<SessionBus> connection_;
};

} // namespace Platform
