#include "DriveKit/watcher/Watcher.h"

#include "DriveKit/discovery/DriveNameCheck.h"
#include "DriveKit/discovery/DriveNaming.h"
#include "DriveKit/discovery/Registry.h"
#include "Platform/devicetree/RegistryNames.h"
#include "Platform/diskarb/CallbackGate.h"

#include <mutex>
#include <set>

namespace DriveKit {

struct Watcher::State : std::enable_shared_from_this<Watcher::State> {
    Log log;
    Handler handler;
    Mac mac;
    std::shared_ptr<const Platform::DeviceTree> tree;
    Support::Scheduler* checkQueue = nullptr;

    // Calls into the owner from the timer and the check queue pass here; the
    // destructor closes it and waits for the one inside. (Calls from the
    // arbiter's callbacks are drained by unregistering.)
    Platform::CallbackGate owner;

    std::mutex lock;                 // guards the four below; never held while a callback runs
    std::set<std::int64_t> holding;  // USB locations held back from mounting while their check reads them
    std::set<std::int64_t> checking; // USB locations whose check job is queued or running
    std::set<std::string> known;     // whole disks seen since they last arrived; a disk that leaves is forgotten
    bool startupDone = false;

    void finishStartup();
    void arrived(const Platform::DiskArb::DiskEvent& event);
    void left(const Platform::DiskArb::DiskEvent& event);
    std::optional<Platform::Dissenter> approveMount(const Platform::DiskArb::MountEvent& event);
    void queueCheck(Drive drive, std::optional<std::int64_t> location);
    void runCheck(const Drive& drive, std::optional<std::int64_t> location);
};

void Watcher::State::finishStartup()
{
    Platform::CallbackGate::Pass pass(owner);
    if (!pass) return;
    {
        std::lock_guard guard(lock);
        startupDone = true;
    }
    log("Watching for drives. Plug one in.");
}

void Watcher::State::arrived(const Platform::DiskArb::DiskEvent& event)
{
    // Only whole disks with plain names are looked at.
    if (!event.isWhole || !DriveNameCheck::isWellFormed(event.bsdName)) return;
    bool isNew = false;
    {
        std::lock_guard guard(lock);
        isNew = startupDone && !known.count(event.bsdName);
        known.insert(event.bsdName);
    }
    if (!isNew) return;
    const auto drive = mac.describe(event.bsdName);
    if (!drive) return;
    switch (drive->transport) {
    case Transport::internalNVMe: return; // the machine's own SSD is not checked on arrival
    case Transport::externalNVMe:
    case Transport::sdCard:
    case Transport::other:
        log(drive->model + " connected. Checking…");
        return queueCheck(*drive, std::nullopt);
    case Transport::usb: break;
    }
    if (!captureBlockers(*drive).empty() || !drive->usb) return;
    const auto location = drive->usb->locationID;
    // A check of that device is under way. The hand-over takes the device
    // from the system and gives it back, so its disk leaves and comes back
    // during the check, possibly after the check released the mount hold:
    // that return is the same drive, not a new one to check again.
    const auto underWay = [&] { return holding.count(location) > 0 || checking.count(location) > 0; };
    {
        std::lock_guard guard(lock);
        if (underWay()) return;
    }
    if (!mac.isRoot()) {
        log(drive->model + " connected. Run the watcher with sudo to check USB drives.");
        return;
    }
    {
        std::lock_guard guard(lock);
        if (underWay()) return;
        holding.insert(location);
        checking.insert(location);
    }
    log(drive->model + " connected over USB. Checking before it mounts…");
    queueCheck(*drive, location);
}

void Watcher::State::left(const Platform::DiskArb::DiskEvent& event)
{
    // A disk that comes back later is a new arrival.
    if (!event.isWhole) return;
    std::lock_guard guard(lock);
    known.erase(event.bsdName);
}

std::optional<Platform::Dissenter> Watcher::State::approveMount(const Platform::DiskArb::MountEvent& event)
{
    std::set<std::int64_t> held;
    {
        std::lock_guard guard(lock);
        held = holding;
    }
    if (held.empty() || !tree) return std::nullopt;
    const auto snapshot = tree->snapshot();
    const auto* media = snapshot.matchingBSDName(event.bsdName);
    if (!media) return std::nullopt;
    const auto* device = registryAncestor(snapshot, *media, Platform::RegistryClass::usbHostDevice);
    if (!device) return std::nullopt;
    const auto location = registryIntProperty(*device, Platform::RegistryKey::locationID);
    if (!location || !held.count(*location)) return std::nullopt;
    return Platform::Dissenter{checkingStatus, std::string(checkingText)};
}

void Watcher::State::queueCheck(Drive drive, std::optional<std::int64_t> location)
{
    // The job holds the state, so it finds it alive even after the watcher
    // has gone; the gate then tells it not to run.
    checkQueue->schedule(Support::Duration::zero(), [self = shared_from_this(), drive = std::move(drive), location] {
        self->runCheck(drive, location);
    });
}

void Watcher::State::runCheck(const Drive& drive, std::optional<std::int64_t> location)
{
    Platform::CallbackGate::Pass pass(owner);
    if (!pass) return; // the watcher is gone: a check that has not started is dropped
    auto release = [this, location] {
        if (!location) return;
        std::lock_guard guard(lock);
        holding.erase(*location);
    };
    const Log checkLog = [this](const std::string& line) {
        if (owner.isOpen()) log(line);
    };
    auto result = mac.check(drive, checkLog, release);
    if (location) {
        // Whether or not the check released the drive itself.
        std::lock_guard guard(lock);
        holding.erase(*location);
        checking.erase(*location);
    }
    if (owner.isOpen()) handler(result, drive);
}

// ---- Watcher

Watcher::Watcher(Services services, Log log, Handler handler, Mac mac)
    : arbiter_(std::move(services.arbiter)), timer_(services.timer), state_(std::make_shared<State>())
{
    state_->log = std::move(log);
    state_->handler = std::move(handler);
    state_->mac = std::move(mac);
    state_->tree = std::move(services.tree);
    if (services.checkQueue) {
        state_->checkQueue = services.checkQueue;
    } else {
        ownQueue_ = std::make_unique<Support::ThreadScheduler>();
        state_->checkQueue = ownQueue_.get();
    }
}

Watcher::~Watcher()
{
    // First no more arbiter callbacks (waiting for one that is running), then
    // no more calls from the timer or the check queue (waiting for a running
    // check), then the queue itself, which drops what has not started.
    registration_.reset();
    if (startupTask_) timer_.cancel(*startupTask_);
    state_->owner.close();
    ownQueue_.reset();
}

Support::Result<void, std::string> Watcher::start()
{
    if (registration_) return Support::failure(std::string("the watcher is already started"));
    if (!arbiter_) return Support::failure(std::string("the watcher has no disk arbiter"));
    Platform::DiskArb::Callbacks callbacks;
    callbacks.diskAppeared = [state = state_](const Platform::DiskArb::DiskEvent& event) { state->arrived(event); };
    callbacks.diskDisappeared = [state = state_](const Platform::DiskArb::DiskEvent& event) { state->left(event); };
    callbacks.approveMount = [state = state_](const Platform::DiskArb::MountEvent& event) {
        return state->approveMount(event);
    };
    auto registered = arbiter_->watch(std::move(callbacks));
    if (!registered.ok()) return Support::failure(registered.error());
    registration_ = std::move(registered).value();
    // Holds the state weakly: a watcher gone by then needs no start-up line.
    startupTask_ = timer_.schedule(startupGrace, [weak = std::weak_ptr<State>(state_)] {
        if (const auto state = weak.lock()) state->finishStartup();
    });
    return {};
}

} // namespace DriveKit
