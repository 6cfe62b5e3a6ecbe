#pragma once

#include "Platform/dock/Dock.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace Pelloran {

// The application lives in the tray and shows itself as a regular
// application only while it has something to show: an open main window
// (visible or minimised), a running surface scan, or an update offer. Every
// switch is logged with its reasons. A main window is one whose identifier
// begins with "main". Main thread only.
class DockPolicy {
public:
    struct Window {
        std::string identifier;
        bool isVisible = false;
        bool isMiniaturized = false;
        const void* handle = nullptr; // identity, to leave out a window that is closing
    };

    DockPolicy(Platform::Dock& dock, std::function<std::vector<Window>()> windows);

    // Sets the policy the facts call for; with `closing`, that window no longer counts.
    void update(const void* closing = nullptr);
    // Before the application opens or raises a window: regular at once, and to the front.
    void windowWillOpen();

    bool scanRunning() const { return scanRunning_; }
    bool updateShown() const { return updateShown_; }
    // Set by the scan session and the updater, who then call `update`.
    void setScanRunning(bool running) { scanRunning_ = running; }
    void setUpdateShown(bool shown) { updateShown_ = shown; }

    // "window open", "scan running", "update shown" for the true facts, joined
    // by ", "; nothing when none is true.
    static std::optional<std::string> reasons(bool windowOpen, bool scanRunning, bool updateShown);

private:
    Platform::Dock& dock_;
    std::function<std::vector<Window>()> windows_;
    bool scanRunning_ = false;
    bool updateShown_ = false;
};

} // namespace Pelloran
