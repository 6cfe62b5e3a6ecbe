#pragma once

#include "DriveKit/check/Checker.h"
#include "DriveKit/health/HealthReport.h"
#include "DriveKit/model/Drive.h"
#include "Platform/devicetree/DeviceTree.h"
#include "Platform/diskarb/DiskArb.h"
#include "Platform/smart/SMARTClients.h"
#include "Support/Clock.h"
#include "Support/Result.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace DriveKit {

// Checks drives as they are plugged in: it watches the disk arbiter for whole
// disks that arrive, describes each new one as a `Drive`, runs one health
// check per arrival on a queue of its own (one check at a time, in arrival
// order) and hands the result to its owner. While a USB drive is being
// checked it refuses every mount of that drive's volumes, so the system does
// not mount a drive the check is reading. Only an arbiter that asks before
// mounting can honour that refusal: the simulated one does, while Linux
// mounts without asking, so the host arbiter approves every mount. A library
// facility for a long-running command-line process: its lines address a
// person at a terminal ("Run the watcher with sudo"), and it checks USB
// drives only when the process runs as root.
//
// Disks already attached when watching starts, and any disk reported in the
// first two seconds, are only noted, never checked. After that every arrival
// of a disk is checked once; a disk that leaves and comes back (even under
// the same name) is a new drive and is checked again; only a USB drive that
// comes back while its own check is under way (the check takes the device
// from the system and gives it back) is the same drive and is not.
//
// Destroying the watcher unregisters it from the arbiter, drops checks that
// have not started, and waits for a check that is running; once the
// destructor has returned, neither the log nor the handler is called again.
// It must not be destroyed from inside its own log or handler callbacks.
class Watcher {
public:
    // Why a check gave no report.
    struct CheckFailure {
        enum class Kind {
            unsupported, // the connection or its enclosure offers no health data to read
            readFailed,  // the drive could not be read: refused, busy, not root, or a failed read
        };
        Kind kind = Kind::readFailed;
        std::string description; // shown to the user as it is

        bool operator==(const CheckFailure&) const = default;
    };

    using CheckResult = Support::Result<HealthReport, CheckFailure>;
    // A line for the person watching; called from the watcher's threads.
    using Log = std::function<void(const std::string&)>;
    // The result of one check with the drive it is about; called on the check queue.
    using Handler = std::function<void(const CheckResult&, const Drive&)>;
    using Release = std::function<void()>;

    // The side effects the watcher depends on, replaceable by its owner.
    struct Mac {
        // The drive a whole disk's name describes, or nothing.
        std::function<std::optional<Drive>(const std::string& bsdName)> describe;
        // The process may take a USB device over.
        std::function<bool()> isRoot;
        // Checks one drive: the log takes its progress lines; a USB check calls
        // `release` once it no longer needs the drive held back from mounting.
        std::function<CheckResult(const Drive& drive, const Log& log, const Release& release)> check;
    };

    // What the watcher runs on.
    struct Services {
        std::shared_ptr<Platform::DiskArb> arbiter;
        // The device tree, to find the USB device above a volume being mounted.
        std::shared_ptr<const Platform::DeviceTree> tree;
        // Runs the start-up step after the grace period.
        Support::Scheduler& timer;
        // Runs the checks; it must run its tasks one at a time. When none is
        // given the watcher runs them on a worker thread of its own.
        Support::Scheduler* checkQueue = nullptr;
    };

    // How long after `start` arrivals are only noted.
    static constexpr Support::Duration startupGrace = std::chrono::seconds(2);
    // The refusal of a mount of a drive under check.
    static constexpr std::uint32_t checkingStatus = Platform::DAReturn::busy;
    static constexpr std::string_view checkingText = "Pelloran is checking this drive";

    // The library's own side effects on the services: describe a disk by
    // discovery over their device tree, root as their own test (else an
    // effective user id of 0), and the check `Checker::check`: an NVMe drive
    // read in place, a USB drive through the hand-over, other connections
    // refused as unsupported. A failure is described by `Checker::describe`.
    static Mac standardMac(Checker::Services services);

    Watcher(Services services, Log log, Handler handler, Mac mac);
    ~Watcher();
    Watcher(const Watcher&) = delete;
    Watcher& operator=(const Watcher&) = delete;

    // Registers with the arbiter and begins watching. Fails when the arbiter
    // cannot be watched, or when the watcher was started before.
    Support::Result<void, std::string> start();

    struct State; // shared with the work the watcher schedules

private:
    std::shared_ptr<Platform::DiskArb> arbiter_;
    Support::Scheduler& timer_;
    std::unique_ptr<Support::ThreadScheduler> ownQueue_;
    std::shared_ptr<State> state_;
    std::unique_ptr<Platform::DiskArb::Registration> registration_;
    std::optional<Support::Scheduler::TaskId> startupTask_;
};

} // namespace DriveKit
