#pragma once

#include "Support/Result.h"

#include <functional>
#include <string>

namespace Pelloran {

// Restarts the application, so a newly chosen language takes effect: a new
// copy is started, then this one quits through the ordinary quit path. The
// new copy is marked as a relaunch and waits for this one to let go of the
// single-instance lock instead of handing over to it at once (the lock is
// held until this process has ended). When the new copy cannot be started,
// this one keeps running.
class AppRestart {
public:
    using Launch = std::function<Support::Result<void, std::string>()>;

    AppRestart(Launch launch, std::function<void()> terminate);

    // Starts the new copy; when that succeeded, marks the restart and asks to quit.
    void relaunch();
    // True from an accepted relaunch on; the drive store keeps its shared files then.
    bool isRestarting() const { return isRestarting_; }

    // Starts this program again, detached, with no arguments and the relaunch
    // mark in its environment. Refused while tests run.
    static Support::Result<void, std::string> launchNewCopy();

private:
    Launch launch_;
    std::function<void()> terminate_;
    bool isRestarting_ = false;
};

} // namespace Pelloran
