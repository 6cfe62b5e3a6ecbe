#pragma once

#include "Pelloran/state/shell/LaunchFacts.h"
#include "Pelloran/state/shell/Prefs.h"
#include "Pelloran/state/shell/RefreshRequests.h"
#include "Pelloran/state/shell/RequestGate.h"
#include "Support/Clock.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace Pelloran {

// The application's hub for work other processes ask for without holding the
// drive store: refresh requests of the widget and the command-line front (at
// most one per 5 s, each followed by a reload of the widget), the widget's
// settings file (this is its only writer), the drive names offered to the
// command-line front, and waiting until the store has finished a refresh.
// Main thread only, except `awaitRefresh`.
class AppRequests {
public:
    // What the hub asks of the drive store.
    class Target {
    public:
        virtual ~Target() = default;
        // Starts a refresh and calls `done` on the main thread when it has ended, however it went.
        virtual void refresh(std::function<void()> done) = 0;
        // Whether any refresh has ended since the store was made; safe from any thread.
        virtual bool hasFinishedRefresh() const = 0;
        // The key of each visible drive, in list order (the known-drives key).
        virtual std::vector<std::string> phraseKeys() const = 0;
    };

    struct Hooks {
        std::function<void()> reloadAllTimelines;
        std::function<void()> updateShortcutPhrases;
        // Runs a function on the main thread later; the request channel's thread uses it.
        std::function<void(std::function<void()>)> toMain;
    };

    AppRequests(Prefs& prefs, Support::Clock& clock, Hooks hooks,
                std::filesystem::path widgetSettingsPath = defaultWidgetSettingsPath(),
                std::filesystem::path requestSocket = RefreshRequests::socketPath());
    ~AppRequests();
    AppRequests(const AppRequests&) = delete;
    AppRequests& operator=(const AppRequests&) = delete;

    // Attaches the store and starts serving: the request channel, the widget
    // settings, the drive names. A second start while the store lives is
    // ignored; a render run starts nothing.
    void start(std::shared_ptr<Target> store, const LaunchFacts& facts);

    // A refresh request arriving now.
    void requestRefresh();

    // The store once it has finished a refresh, looking every 0.25 s for at
    // most `timeoutSeconds`; nothing when the time runs out or the timeout is negative.
    std::shared_ptr<Target> awaitRefresh(double timeoutSeconds);

    // Writes widget-settings.json when its content would change, then reloads the widget.
    void writeWidgetSettings();

    // Offers the visible drives' keys again when they changed (the store calls
    // this after each change of its visible drives).
    void trackShortcutPhrases();

    bool isServingRequests() const { return listener_ != nullptr; }
    const RequestGate& gate() const { return gate_; }

private:
    static std::filesystem::path defaultWidgetSettingsPath();

    Prefs& prefs_;
    Support::Clock& clock_;
    Hooks hooks_;
    std::filesystem::path widgetSettingsPath_;
    std::filesystem::path requestSocket_;
    std::shared_ptr<Target> liveStore() const;

    mutable std::mutex storeMutex_;
    std::weak_ptr<Target> store_;
    RequestGate gate_;
    std::vector<std::string> phraseKeys_;
    std::optional<Prefs::ObserverId> prefsObserver_;
    std::shared_ptr<bool> alive_;
    std::unique_ptr<RefreshRequests::Listener> listener_;
};

} // namespace Pelloran
