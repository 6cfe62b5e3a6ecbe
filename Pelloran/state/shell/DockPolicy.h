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

    // What the policy hears of the application's windows.
    enum class WindowEvent { becameKey, becameMain, willClose, miniaturized, deminiaturized };
    using WindowObserver = std::function<void(WindowEvent event, const void* window)>;
    // Registers an observer with the windowing system for as long as the application runs.
    using Subscribe = std::function<void(WindowObserver observer)>;
    // Runs a function on the main thread later, after what is running now.
    using ToMain = std::function<void(std::function<void()>)>;

    DockPolicy(Platform::Dock& dock, std::function<std::vector<Window>()> windows);
    // Under the test runner an update shows no icon and hides the visible
    // main windows with `orderOutMainWindows` instead.
    DockPolicy(Platform::Dock& dock, std::function<std::vector<Window>()> windows, bool underTests,
               std::function<void()> orderOutMainWindows);

    // Starts following the windows, once: every event schedules an update
    // through `toMain` (a closing window no longer counts in it). Under tests
    // an update is scheduled at once as well. A second call does nothing.
    void install(const Subscribe& subscribe, ToMain toMain);
    bool isInstalled() const { return installed_; }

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
    bool underTests_ = false;
    std::function<void()> orderOutMainWindows_;
    bool installed_ = false;
    ToMain toMain_;
    bool scanRunning_ = false;
    bool updateShown_ = false;
};

} // namespace Pelloran
