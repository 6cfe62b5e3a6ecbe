#include "Platform/diskarb/HostDiskArb.h"

#include "Platform/DiskName.h"
#include "Platform/devicetree/HostBlockLayout.h"
#include "Platform/devicetree/SysfsValues.h"
#include "Platform/diskarb/CallbackGate.h"
#include "Platform/diskarb/UDisks.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <set>
#include <thread>

namespace Platform {

// ---- Requests

struct HostDiskArb::State {
    CallbackGate gate; // closed when the backend goes; request threads then finish quietly
    std::mutex mutex;
    std::map<RequestID, std::shared_ptr<std::atomic<bool>>> cancelled;
    RequestID nextRequest = 1;
    // Per whole disk, the file systems (object paths) our own unmounts took
    // down and no mount of ours has brought back yet: only what was taken
    // down. An unmount that found no disk, had nothing to take down, or
    // stopped before it took anything down leaves no entry.
    std::map<std::string, std::set<std::string>> unmountedByUs;
};

namespace {

constexpr std::size_t maxMountTableBytes = 8u * 1024u * 1024u;
// How often an unmount goes through the disk's file systems again while some
// are still mounted (a file system mounted at two places comes down one at a
// time) before it gives up.
constexpr int maxUnmountPasses = 4;

struct HostRequest {
    DiskArb::RequestID id = 0;
    bool unmount = true;
    // An eject (then `unmount` is false): the other disks that leave with this one.
    std::optional<std::vector<std::string>> ejectWith;
    std::string disk;     // the whole disk's name
    std::string diskPath; // its block device's object path
    std::string sys;
    std::string mountInfo;
    std::function<Support::Result<UDisks::Connection, UDisks::Reply>()> connect;
    std::shared_ptr<std::atomic<bool>> cancelled;
    DiskArb::Completion done;
};

const Dissenter cancelledBeforeDone{DAReturn::error,
                                    std::string("stopped before every volume was done: the request was cancelled")};

// What lies on one whole disk, as the kernel says: the devices stacked on it
// (partitions, and device-mapper and md layers at any depth) and the mounts
// of file systems on any of them.
class DiskStack {
public:
    DiskStack(const HostRequest& request)
        : request_(request), layout_(HostBlockLayout::scan(request.sys, MountTable{}, SwapTable{}))
    {
        for (const auto* device : layout_.devicesOn(request.disk)) {
            if (device->number) numbers_.insert(UDisks::DeviceNumber{device->number->first, device->number->second});
        }
    }

    const std::set<UDisks::DeviceNumber>& numbers() const { return numbers_; }

    // The mounts of file systems on the disk now.
    std::vector<MountTable::Mount> mounts() const
    {
        const auto text = SysfsValues::readFile(request_.mountInfo, maxMountTableBytes);
        const auto table = MountTable::parse(text.value_or(""));
        std::vector<MountTable::Mount> found;
        for (const auto& mount : table.mounts()) {
            const auto* device = layout_.mounted(mount);
            if (device && layout_.drivesBelow(device->name).contains(request_.disk)) found.push_back(mount);
        }
        return found;
    }

private:
    const HostRequest& request_;
    HostBlockLayout layout_;
    std::set<UDisks::DeviceNumber> numbers_;
};

bool lists(const std::vector<UDisks::FileSystem>& fileSystems, const MountTable::Mount& mount)
{
    return std::any_of(fileSystems.begin(), fileSystems.end(), [&](const UDisks::FileSystem& fileSystem) {
        if (fileSystem.deviceNumber == UDisks::DeviceNumber{mount.major, mount.minor}) return true;
        return std::find(fileSystem.mountPoints.begin(), fileSystem.mountPoints.end(), mount.mountPoint) !=
               fileSystem.mountPoints.end();
    });
}

Dissenter stillMounted(const MountTable::Mount& mount, std::string_view why)
{
    return Dissenter{DAReturn::busy, mount.mountPoint + " (" + mount.source + ") " + std::string(why)};
}

// The mounted file systems in the order they are taken down: a mount point
// inside another one first.
std::vector<const UDisks::FileSystem*> mountedDeepestFirst(const std::vector<UDisks::FileSystem>& fileSystems)
{
    std::vector<const UDisks::FileSystem*> mounted;
    for (const auto& fileSystem : fileSystems) {
        if (!fileSystem.mountPoints.empty()) mounted.push_back(&fileSystem);
    }
    const auto deepest = [](const UDisks::FileSystem* fileSystem) {
        std::size_t length = 0;
        for (const auto& point : fileSystem->mountPoints) length = std::max(length, point.size());
        return length;
    };
    std::stable_sort(mounted.begin(), mounted.end(),
                     [&](const auto* a, const auto* b) { return deepest(a) > deepest(b); });
    return mounted;
}

// Unmounts every mounted file system on the disk, deepest mount point first,
// stopping at the first refusal, and remembers each one it took down. A mount
// on the disk that udisks2 does not list refuses the request before anything
// is touched; one still there at the end refuses it too, so "unmounted" is
// never answered while something on the disk is mounted. A request cancelled
// before it took anything down answers `DiskArb::cancelledUntouched()`.
std::optional<std::optional<Dissenter>> unmountEach(HostDiskArb::State& state, const HostRequest& request,
                                                    UDisks::Connection& connection, const DiskStack& stack,
                                                    std::vector<UDisks::FileSystem> fileSystems)
{
    std::vector<std::string> takenDown;
    const auto remember = [&] {
        if (takenDown.empty()) return;
        std::lock_guard lock(state.mutex);
        state.unmountedByUs[request.disk].insert(takenDown.begin(), takenDown.end());
    };
    const auto answer = [&](std::optional<Dissenter> dissenter) -> std::optional<std::optional<Dissenter>> {
        remember();
        if (request.cancelled->load() && takenDown.empty()) return std::optional(std::optional(DiskArb::cancelledUntouched()));
        return std::optional(std::move(dissenter));
    };

    for (const auto& mount : stack.mounts()) {
        if (!lists(fileSystems, mount)) return answer(stillMounted(mount, "is on the disk, but udisks2 does not list it"));
    }
    for (int pass = 0; pass < maxUnmountPasses; ++pass) {
        const auto mounted = mountedDeepestFirst(fileSystems);
        if (mounted.empty()) break;
        for (const auto* fileSystem : mounted) {
            if (request.cancelled->load()) return answer(takenDown.empty() ? DiskArb::cancelledUntouched() : cancelledBeforeDone);
            const auto reply = connection.unmount(fileSystem->objectPath);
            if (reply.ok()) takenDown.push_back(fileSystem->objectPath);
            const auto outcome = UDisks::outcomeOf(UDisks::Step::unmount, reply);
            switch (outcome.kind) {
            case UDisks::Outcome::Kind::done: continue;
            case UDisks::Outcome::Kind::refused: return answer(outcome.dissenter);
            case UDisks::Outcome::Kind::noDisk: return answer(DiskArb::noSuchDisk());
            case UDisks::Outcome::Kind::noSession:
                return answer(Dissenter{DAReturn::error, reply.message.empty() ? std::nullopt : std::optional(reply.message)});
            case UDisks::Outcome::Kind::noAnswer: remember(); return std::nullopt; // nobody knows what happened
            }
        }
        auto again = connection.fileSystemsOf(request.diskPath, stack.numbers());
        if (!again.ok()) {
            const auto outcome = UDisks::outcomeOf(UDisks::Step::lookUp, again.error());
            if (outcome.kind == UDisks::Outcome::Kind::noAnswer) {
                remember();
                return std::nullopt;
            }
            return answer(outcome.kind == UDisks::Outcome::Kind::refused ? outcome.dissenter : DiskArb::noSuchDisk());
        }
        fileSystems = std::move(again).value();
    }
    for (const auto& fileSystem : fileSystems) {
        if (!fileSystem.mountPoints.empty()) {
            return answer(Dissenter{DAReturn::busy, fileSystem.mountPoints.front() + " is still mounted"});
        }
    }
    for (const auto& mount : stack.mounts()) return answer(stillMounted(mount, "is still mounted"));
    return answer(std::nullopt);
}

// Mounts what our unmounts took down, or, when nothing is remembered for the
// disk (the backend started after they ran), what udisks2 would mount by
// itself. Every one is tried even after a refusal; the first refusal answers.
std::optional<std::optional<Dissenter>> mountEach(HostDiskArb::State& state, const HostRequest& request,
                                                  UDisks::Connection& connection,
                                                  const std::vector<UDisks::FileSystem>& fileSystems)
{
    std::optional<std::set<std::string>> remembered;
    {
        std::lock_guard lock(state.mutex);
        if (const auto found = state.unmountedByUs.find(request.disk); found != state.unmountedByUs.end()) {
            remembered = found->second;
        }
    }
    auto forget = [&](const std::string& path) {
        std::lock_guard lock(state.mutex);
        const auto found = state.unmountedByUs.find(request.disk);
        if (found == state.unmountedByUs.end()) return;
        found->second.erase(path);
        if (found->second.empty()) state.unmountedByUs.erase(found);
    };
    // What is remembered but no longer listed will not come back.
    if (remembered) {
        for (const auto& path : *remembered) {
            const bool listed = std::any_of(fileSystems.begin(), fileSystems.end(),
                                            [&](const UDisks::FileSystem& f) { return f.objectPath == path; });
            if (!listed) forget(path);
        }
        std::lock_guard lock(state.mutex);
        if (const auto found = state.unmountedByUs.find(request.disk);
            found != state.unmountedByUs.end() && found->second.empty()) {
            state.unmountedByUs.erase(found); // nothing to bring back: the memory is spent
        }
    }

    std::optional<Dissenter> firstRefusal;
    for (const auto& fileSystem : fileSystems) {
        const bool wanted = remembered ? remembered->count(fileSystem.objectPath) > 0 : fileSystem.isAutoMountable;
        if (!wanted) continue;
        if (!fileSystem.mountPoints.empty()) { // someone mounted it already
            forget(fileSystem.objectPath);
            continue;
        }
        if (request.cancelled->load()) return std::optional(firstRefusal ? firstRefusal : cancelledBeforeDone);
        const auto reply = connection.mount(fileSystem.objectPath);
        const auto outcome = UDisks::outcomeOf(UDisks::Step::mount, reply);
        switch (outcome.kind) {
        case UDisks::Outcome::Kind::done: forget(fileSystem.objectPath); continue;
        case UDisks::Outcome::Kind::refused:
            if (!firstRefusal) firstRefusal = outcome.dissenter;
            continue;
        case UDisks::Outcome::Kind::noDisk: // it went away: nothing to bring back
            forget(fileSystem.objectPath);
            if (!firstRefusal) firstRefusal = DiskArb::noSuchDisk();
            continue;
        case UDisks::Outcome::Kind::noSession:
            return std::optional(std::optional(
                firstRefusal ? *firstRefusal
                             : Dissenter{DAReturn::error, reply.message.empty() ? std::nullopt : std::optional(reply.message)}));
        case UDisks::Outcome::Kind::noAnswer: return std::nullopt;
        }
    }
    return std::optional(firstRefusal);
}

// How deep a layer sits above the disk: 1 for one built on it directly.
int layerDepth(const HostBlockLayout& layout, const std::string& name, int limit)
{
    const auto* device = layout.device(name);
    if (!device || device->slaves.empty() || limit <= 0) return 0;
    int deepest = 0;
    for (const auto& slave : device->slaves) deepest = std::max(deepest, layerDepth(layout, slave, limit - 1));
    return deepest + 1;
}

// Takes down what is still built on the disk, then asks for the drive's eject.
// Nothing (no answer) when udisks2 did not answer in time.
std::optional<std::optional<Dissenter>> ejectEach(const HostRequest& request, UDisks::Connection& connection)
{
    const auto layout = HostBlockLayout::scan(request.sys, MountTable{}, SwapTable{});
    if (!layout.device(request.disk)) return std::optional(std::optional(DiskArb::noSuchDisk()));
    const DiskStack stack(request);
    for (const auto& mount : stack.mounts()) return std::optional(std::optional(stillMounted(mount, "is still mounted")));

    std::set<std::string> leaving{request.disk};
    if (request.ejectWith) leaving.insert(request.ejectWith->begin(), request.ejectWith->end());
    std::vector<const HostBlockLayout::Device*> layers;
    for (const auto* device : layout.devicesOn(request.disk)) {
        if (device->slaves.empty()) continue; // the disk and its partitions
        for (const auto& below : layout.drivesBelow(device->name)) {
            if (!leaving.contains(below)) {
                return std::optional(std::optional(Dissenter{
                    DAReturn::busy, device->name + " is also built on " + below + ", which is not being ejected"}));
            }
        }
        layers.push_back(device);
    }
    std::stable_sort(layers.begin(), layers.end(), [&](const auto* a, const auto* b) {
        return layerDepth(layout, a->name, HostBlockLayout::maxLayerDepth) >
               layerDepth(layout, b->name, HostBlockLayout::maxLayerDepth);
    });

    auto listed = connection.blocks();
    if (!listed.ok()) {
        const auto outcome = UDisks::outcomeOf(UDisks::Step::lookUp, listed.error());
        if (outcome.kind == UDisks::Outcome::Kind::noAnswer) return std::nullopt;
        if (outcome.kind == UDisks::Outcome::Kind::refused) return std::optional(outcome.dissenter);
        return std::optional(std::optional(DiskArb::noSuchDisk()));
    }
    const auto& blocks = listed.value();
    const auto byNumber = [&](const HostBlockLayout::Device& device) -> const UDisks::BlockFacts* {
        if (!device.number) return nullptr;
        const UDisks::DeviceNumber number{device.number->first, device.number->second};
        for (const auto& block : blocks) {
            if (block.deviceNumber == number) return &block;
        }
        return nullptr;
    };
    // The reply of one step: nothing to carry on, else the answer that ends
    // the eject (itself nothing when udisks2 gave no answer in time).
    using Answer = std::optional<std::optional<Dissenter>>;
    const auto ended = [](const UDisks::Reply& reply) -> std::optional<Answer> {
        const auto outcome = UDisks::outcomeOf(UDisks::Step::unmount, reply);
        switch (outcome.kind) {
        case UDisks::Outcome::Kind::done:
        case UDisks::Outcome::Kind::noDisk: return std::nullopt; // done, or gone already
        case UDisks::Outcome::Kind::refused: {
            Answer answer;
            answer.emplace(outcome.dissenter);
            return answer;
        }
        case UDisks::Outcome::Kind::noSession: {
            Answer answer;
            answer.emplace(Dissenter{DAReturn::error, reply.message.empty() ? std::nullopt : std::optional(reply.message)});
            return answer;
        }
        case UDisks::Outcome::Kind::noAnswer: return Answer{};
        }
        return std::nullopt;
    };
    for (const auto* layer : layers) {
        const auto* facts = byNumber(*layer);
        if (!facts) {
            return std::optional(std::optional(Dissenter{DAReturn::error, "udisks2 does not list " + layer->name}));
        }
        UDisks::Reply reply;
        if (!facts->mdraid.empty()) reply = connection.stopArray(facts->mdraid);
        else if (!facts->cryptoBacking.empty()) reply = connection.lock(facts->cryptoBacking);
        else if (!facts->logicalVolume.empty()) reply = connection.deactivate(facts->logicalVolume);
        else {
            return std::optional(std::optional(
                Dissenter{DAReturn::unsupported, "udisks2 cannot take down " + layer->name + ", which is built on the disk"}));
        }
        if (auto answer = ended(reply)) return *answer;
    }

    const auto disk = std::find_if(blocks.begin(), blocks.end(),
                                   [&](const UDisks::BlockFacts& block) { return block.path == request.diskPath; });
    if (disk == blocks.end()) return std::optional(std::optional(DiskArb::noSuchDisk()));
    if (disk->drive.empty()) return std::optional(std::optional<Dissenter>()); // no drive to tell (a loop device)
    const auto reply = connection.eject(disk->drive);
    const auto outcome = UDisks::outcomeOf(UDisks::Step::unmount, reply);
    // A drive that takes no eject request stays as it is: nothing on it is in use.
    if (outcome.kind == UDisks::Outcome::Kind::refused && outcome.dissenter &&
        outcome.dissenter->status == DAReturn::unsupported) {
        return std::optional(std::optional<Dissenter>());
    }
    if (auto answer = ended(reply)) return *answer;
    return std::optional(std::optional<Dissenter>());
}

// Runs one request on its own thread, from connecting to the bus to the last
// file system, so that the requester only ever waits for the answer, as long
// as it chooses to. A bus or a udisks2 that does not answer gives no answer.
void runRequest(std::shared_ptr<HostDiskArb::State> state, HostRequest request)
{
    auto forgetRequest = [&] {
        std::lock_guard lock(state->mutex);
        state->cancelled.erase(request.id);
    };
    auto finish = [&](std::optional<Dissenter> answer) {
        forgetRequest();
        CallbackGate::Pass pass(state->gate);
        if (pass && request.done) request.done(std::move(answer));
    };

    auto connection = request.connect ? request.connect() : UDisks::Connection::openSystem();
    if (!connection.ok()) return finish(DiskArb::noSuchDisk()); // no bus at all: the arbiter cannot be reached
    if (request.ejectWith) {
        const auto answer = ejectEach(request, connection.value());
        if (answer) finish(*answer);
        else forgetRequest();
        return;
    }
    const DiskStack stack(request);
    auto listed = connection->fileSystemsOf(request.diskPath, stack.numbers());
    if (!listed.ok()) {
        const auto outcome = UDisks::outcomeOf(UDisks::Step::lookUp, listed.error());
        switch (outcome.kind) {
        case UDisks::Outcome::Kind::refused:
            if (request.unmount && request.cancelled->load()) return finish(DiskArb::cancelledUntouched());
            return finish(outcome.dissenter);
        case UDisks::Outcome::Kind::noAnswer: return forgetRequest();
        case UDisks::Outcome::Kind::done: // not a failure; cannot come from a failed listing
        case UDisks::Outcome::Kind::noDisk:
        case UDisks::Outcome::Kind::noSession: return finish(DiskArb::noSuchDisk());
        }
    }
    const auto answer = request.unmount ? unmountEach(*state, request, connection.value(), stack, listed.value())
                                        : mountEach(*state, request, connection.value(), listed.value());
    if (answer) finish(*answer);
    else forgetRequest();
}

} // namespace

HostDiskArb::HostDiskArb() : HostDiskArb(Sources{}) {}

HostDiskArb::HostDiskArb(Sources sources) : sources_(std::move(sources)), state_(std::make_shared<State>()) {}

HostDiskArb::~HostDiskArb() { state_->gate.close(); }

Support::Result<DiskArb::RequestID, DiskArb::StartFailure> HostDiskArb::start(bool unmount, std::string_view bsdName,
                                                                             Completion done,
                                                                             std::optional<std::vector<std::string>> ejectWith)
{
    // The object path is built from a plain name only, or (to unmount a layer
    // a drive shares with other disks) from a device-mapper layer's kernel name.
    auto diskPath = UDisks::blockObjectPath(bsdName);
    if (!diskPath && unmount) diskPath = UDisks::layerObjectPath(bsdName);
    if (!diskPath) return Support::failure(StartFailure{StartFailure::Kind::noDisk, "the disk name is not a plain disk name"});
    HostRequest request;
    request.unmount = unmount;
    request.ejectWith = std::move(ejectWith);
    request.disk = std::string(bsdName);
    request.diskPath = *diskPath;
    request.sys = sources_.sys;
    request.mountInfo = sources_.mountInfo;
    request.connect = sources_.connect;
    request.cancelled = std::make_shared<std::atomic<bool>>(false);
    request.done = std::move(done);
    {
        std::lock_guard lock(state_->mutex);
        request.id = state_->nextRequest++;
        state_->cancelled.emplace(request.id, request.cancelled);
    }
    const auto id = request.id;
    // Detached: a request that outlives the backend finishes its calls and answers nobody.
    std::thread(runRequest, state_, std::move(request)).detach();
    return id;
}

Support::Result<DiskArb::RequestID, DiskArb::StartFailure> HostDiskArb::unmountWhole(std::string_view bsdName,
                                                                                    Completion done)
{
    return start(true, bsdName, std::move(done));
}

Support::Result<DiskArb::RequestID, DiskArb::StartFailure> HostDiskArb::mountWhole(std::string_view bsdName,
                                                                                  Completion done)
{
    return start(false, bsdName, std::move(done));
}

Support::Result<DiskArb::RequestID, DiskArb::StartFailure>
HostDiskArb::ejectWhole(std::string_view bsdName, const std::vector<std::string>& leavingWith, Completion done)
{
    // The other disks are compared with kernel names, never made into paths.
    return start(false, bsdName, std::move(done), leavingWith);
}

void HostDiskArb::cancel(RequestID request)
{
    std::lock_guard lock(state_->mutex);
    const auto found = state_->cancelled.find(request);
    if (found != state_->cancelled.end()) found->second->store(true);
}

} // namespace Platform
