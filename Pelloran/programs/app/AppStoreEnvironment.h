#pragma once

#include "Pelloran/state/store/DriveStore.h"
#include "Platform/Machine.h"
#include "Platform/smart/SMARTClients.h"
#include "Support/Clock.h"
#include "Support/Result.h"

#include <filesystem>
#include <memory>
#include <stop_token>
#include <string>

class QWidget;

namespace Platform {
class UserDefaults;
}

namespace Pelloran {

class AppWrites;
class DockPolicy;
class HandOverGuide;
class MainWindow;
class Notifier;
class Prefs;
class ScanDockTile;
class WritesHelperClient;

// The drive store's environment as the application puts it together: every
// hook the store calls, filled from the machine and the application's own
// services. The launch makes the store with it; a test makes it the same way
// and finds every hook filled.
struct AppStoreEnvironment {
    // What the hooks reach. The references to pointers are set by the launch
    // once their objects exist (after the store); a hook called before does
    // nothing.
    struct Parts {
        Support::Clock& clock;
        Support::Scheduler& scheduler; // runs its tasks on the main thread
        Support::Scheduler& waiting;   // the waiting thread's, for the hand-over's script
        StoreQueue& queue;
        BackgroundWork& background;
        Prefs& prefs;
        Platform::UserDefaults& defaults;
        Notifier& notifier;
        AppWrites& writes;
        std::shared_ptr<WritesHelperClient> writesClient;
        ScanDockTile& scanTile;
        // Leads to a simulated Mac's accessory menu (on this computer Pelloran's own question takes its place).
        HandOverGuide& guide;
        std::filesystem::path dataFolder;
        std::stop_token programEnding;
        LaunchFacts facts;
        std::vector<std::string> arguments;
        const MainWindow* const& mainWindow;
        // The tray panel shows live speeds too: it counts as a window on screen while it is open.
        const QWidget* const& trayPanel;
        DockPolicy* const& dockPolicy;
        DriveStore* const& store;
    };

    DriveStore::Environment environment;
    // The SMART clients the store reads with, for the other users of the drives' commands (the self-tests).
    std::shared_ptr<const Platform::SMARTClients> clients;

    // Fails when the machine's drives cannot be read, or its hand-over's script cannot be.
    static Support::Result<AppStoreEnvironment, std::string> make(const Platform::Machine& machine, const Parts& parts);
};

} // namespace Pelloran
