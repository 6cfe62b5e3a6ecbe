#pragma once

#include "Pelloran/rules/handover/AccessoryAccess.h"
#include "Pelloran/rules/handover/USBHealthFailure.h"
#include "Support/Clock.h"
#include "Support/Result.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>

namespace Pelloran {

// Waits until one USB device, the drive's, is handed over to the application.
// Only a device at the drive's own location is taken: one elsewhere, or one
// whose location cannot be read, may be another drive of the same model and
// is refused. The wait ends at the first of: the drive handed over, the user
// saying no (`cancelled`), the guide delay when the user is not asked
// (`notAssigned`), 120 s (`notAssigned`), the device gone at a check every
// second (`unplugged`), or the caller's stop flag (`cancelled`). One wait per
// assignment; `end` stops listening and may be called any number of times.
class USBAssignment {
public:
    static constexpr double overallLimitSeconds = 120;
    static constexpr double unplugCheckSeconds = 1;
    // How often the waiting thread looks at its state.
    static constexpr double pollSeconds = 0.05;

    struct Services {
        std::shared_ptr<AccessoryAccess> access;
        Support::Clock* clock = nullptr;
        // The device at the location is attached; empty: never looked at.
        std::function<bool(std::int64_t locationID)> isAttached;
        // One line of the usb log.
        std::function<void(const std::string&)> log;
    };

    USBAssignment(Services services, AccessoryAccess::Request request);
    ~USBAssignment();
    USBAssignment(const USBAssignment&) = delete;
    USBAssignment& operator=(const USBAssignment&) = delete;

    // Blocks until the wait ends. `onWaiting` runs once, on the waiting
    // thread, when the guide delay passes with the user asked.
    Support::Result<void, USBHealth::Failure> waitForAccessory(double guideAfterSeconds,
                                                               const std::function<void()>& onWaiting,
                                                               std::stop_token stop);
    // Stops listening (logs "released the drive to the system" the first time after listening began).
    void end();

    bool isRegistered() const;

private:
    struct Shared;
    void accept(const AccessoryAccess::Answer& answer);

    Services services_;
    AccessoryAccess::Request request_;
    std::shared_ptr<Shared> shared_;
    std::optional<AccessoryAccess::Token> token_;
    mutable std::mutex tokenMutex_;
};

} // namespace Pelloran
