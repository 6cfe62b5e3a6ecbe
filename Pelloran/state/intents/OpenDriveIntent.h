#pragma once

#include "Pelloran/state/shell/InstanceChannel.h"
#include "Support/Result.h"

#include <functional>
#include <string>
#include <vector>

namespace Pelloran {

// "Open drive in Pelloran": shows the drive in the application's main window.
// The running copy gets the drive's link over its single-instance channel and
// comes forward; with no copy running, the application is started with the
// link, which it opens once it is ready.
struct OpenDriveIntent {
    static std::string title(); // "Open drive in Pelloran"

    // How the link reaches the application.
    struct Delivery {
        std::function<Support::Result<void, InstanceChannel::SendFailure>(const InstanceChannel::Message&)> send;
        std::function<Support::Result<void, std::string>(const std::vector<std::string>& arguments)> startApplication;

        // The running copy's channel (waiting briefly for a copy still
        // starting), else the application program beside this one.
        static Delivery standard(Support::Clock& clock);
    };

    std::string drive; // the drive's known key or id

    // "pelloran://drive?id=<drive>".
    std::string link() const;
    // Fails with the reason when neither a running copy took the link nor the
    // application could be started.
    Support::Result<void, std::string> perform(const Delivery& delivery) const;
};

} // namespace Pelloran
