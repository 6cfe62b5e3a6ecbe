/*
 * Plays a disk arbiter from a script, with its state in one Shared object that the backend and its
 * scheduled closures own together. A request picks its scripted answer at once under the mutex,
 * and the scheduler later carries it out and runs the completion. Timeline events, USB returns and
 * answers change disks through the same few Shared methods, which then tell the watchers. State is
 * changed with the mutex held and callbacks run with it released, so a callback can call back into
 * the backend. Closing the gate in the destructor turns work still scheduled into nothing.
 */
#include "Platform/diskarb/SimulatedDiskArb.h"

#include "Platform/DiskName.h"
#include "Platform/diskarb/CallbackGate.h"

#include <algorithm>

namespace Platform {

// ---- Shared state

struct SimulatedDiskArb::Shared {
    struct Watch {
        Callbacks callbacks;
        CallbackGate gate;
        // Recursive because a callback can cause another event on its own thread, for example
        // through attemptMount, and the nested delivery takes this lock again.
        std::recursive_mutex delivering; // one callback of a registration at a time
    };

    Shared(Support::Clock& c, Support::Scheduler& s) : clock(c), scheduler(s) {}

    // Held by reference, so the clock and the scheduler must outlive their use through this state,
    // which a closure or a registration can keep alive after the backend.
    Support::Clock& clock;
    Support::Scheduler& scheduler;
    CallbackGate gate; // closed when the backend goes: nothing scheduled runs after that

    mutable std::mutex mutex;
    std::map<std::string, Disk, std::less<>> disks;
    // Cursors count the scripted answers taken, by disk name. One map per kind of request keeps an
    // unmount from using up a mount or eject answer.
    std::map<std::string, std::size_t, std::less<>> unmountCursor;
    std::map<std::string, std::size_t, std::less<>> mountCursor;
    std::map<std::string, std::size_t, std::less<>> ejectCursor;
    std::vector<Request> requests;
    std::vector<RefusedMount> refused;
    std::vector<std::shared_ptr<Watch>> watches;
    RequestID nextRequest = 1;

    // Returns a copy so that callers can run callbacks without the mutex, while the shared
    // pointers keep a watch alive even if it is unregistered meanwhile.
    std::vector<std::shared_ptr<Watch>> currentWatches() const
    {
        std::lock_guard lock(mutex);
        return watches;
    }

    template <class Deliver>
    void toEach(const std::vector<std::shared_ptr<Watch>>& list, Deliver deliver)
    {
        for (const auto& watch : list) {
            CallbackGate::Pass pass(watch->gate);
            // A watch can be unregistered after the list was copied; its closed gate is what keeps
            // it from being called then.
            if (!pass) continue;
            std::lock_guard delivering(watch->delivering);
            deliver(watch->callbacks);
        }
    }

    void tellDisk(bool appeared, const DiskEvent& event)
    {
        toEach(currentWatches(), [&](const Callbacks& callbacks) {
            const auto& callback = appeared ? callbacks.diskAppeared : callbacks.diskDisappeared;
            if (callback) callback(event);
        });
    }

    void tellMount(bool mounted, const MountEvent& event)
    {
        toEach(currentWatches(), [&](const Callbacks& callbacks) {
            const auto& callback = mounted ? callbacks.mounted : callbacks.unmounted;
            if (callback) callback(event);
        });
    }

    std::optional<Dissenter> askApproval(const MountEvent& event)
    {
        std::optional<Dissenter> refusal;
        toEach(currentWatches(), [&](const Callbacks& callbacks) {
            // The walk goes on after a refusal but asks nobody else, so the first dissenter in
            // order of registration is the one returned.
            if (refusal || !callbacks.approveMount) return;
            refusal = callbacks.approveMount(event);
        });
        return refusal;
    }

    // The volume and the disk holding it, under the lock.
    std::pair<Disk*, Volume*> findVolume(std::string_view name)
    {
        for (auto& [diskName, disk] : disks) {
            for (auto& volume : disk.volumes) {
                if (volume.bsdName == name) return {&disk, &volume};
            }
        }
        return {nullptr, nullptr};
    }

    // Checks, asks, then checks again. The mutex must be released while watchers decide, because
    // it is not recursive and they may call back in; meanwhile the disk can leave or another
    // caller can mount the volume, so the first check no longer counts. An empty result means the
    // volume is mounted, including when it already was, in which case no event is sent.
    std::optional<Dissenter> mountVolume(std::string_view name)
    {
        MountEvent event;
        {
            std::lock_guard lock(mutex);
            auto [disk, volume] = findVolume(name);
            if (!disk || !disk->attached) return Dissenter{DAReturn::notFound, std::nullopt};
            if (volume->mounted) return std::nullopt;
            event = MountEvent{volume->bsdName, volume->mountPoint};
        }
        if (auto refusal = askApproval(event)) {
            std::lock_guard lock(mutex);
            refused.push_back(RefusedMount{event, *refusal, clock.uptime()});
            return refusal;
        }
        {
            std::lock_guard lock(mutex);
            auto [disk, volume] = findVolume(name);
            if (!disk || !disk->attached) return Dissenter{DAReturn::notFound, std::nullopt};
            if (volume->mounted) return std::nullopt;
            volume->mounted = true;
        }
        tellMount(true, event);
        return std::nullopt;
    }

    void unmountVolume(std::string_view name)
    {
        MountEvent event;
        {
            std::lock_guard lock(mutex);
            auto [disk, volume] = findVolume(name);
            if (!volume || !volume->mounted) return;
            volume->mounted = false;
            event = MountEvent{volume->bsdName, volume->mountPoint};
        }
        tellMount(false, event);
    }

    // An empty `mounted` selects the disk's volumes whatever their state; true or false selects
    // those in that state. The result holds copied names, not pointers, so callers can loop over
    // it and call methods that take the mutex themselves. An unknown disk gives an empty list.
    std::vector<std::string> volumesOf(std::string_view diskName, std::optional<bool> mounted) const
    {
        std::lock_guard lock(mutex);
        std::vector<std::string> names;
        const auto found = disks.find(diskName);
        if (found == disks.end()) return names;
        for (const auto& volume : found->second.volumes) {
            if (!mounted || volume.mounted == *mounted) names.push_back(volume.bsdName);
        }
        return names;
    }

    void appear(const std::string& name, bool mounted)
    {
        std::vector<MountEvent> mountedNow;
        {
            std::lock_guard lock(mutex);
            // The name must be a key of `disks`, since at() throws std::out_of_range for others.
            // The test after it makes a second arrival of an attached disk silent.
            auto& disk = disks.at(name);
            if (disk.attached) return;
            disk.attached = true;
            if (mounted) {
                for (auto& volume : disk.volumes) {
                    volume.mounted = true;
                    mountedNow.push_back(MountEvent{volume.bsdName, volume.mountPoint});
                }
            }
        }
        // Watchers hear of the whole disk before its volumes, and of volumes before their mounts:
        // for sdb holding sdb1 and sdb2, arriving mounted, the order is sdb, sdb1, sdb2 appeared,
        // then sdb1, sdb2 mounted.
        tellDisk(true, DiskEvent{name, true});
        for (const auto& volume : volumesOf(name, std::nullopt)) tellDisk(true, DiskEvent{volume, false});
        for (const auto& event : mountedNow) tellMount(true, event);
    }

    void disappear(const std::string& name)
    {
        {
            std::lock_guard lock(mutex);
            if (!disks.at(name).attached) return;
        }
        // Departure is told from the inside out: unmounts, then volumes gone, then the whole disk.
        // The disk still counts as attached during the first two steps, and is marked detached
        // before its own event, so a callback for that event finds isAttached false.
        for (const auto& volume : volumesOf(name, true)) unmountVolume(volume);
        for (const auto& volume : volumesOf(name, std::nullopt)) tellDisk(false, DiskEvent{volume, false});
        {
            std::lock_guard lock(mutex);
            disks.at(name).attached = false;
            disks.at(name).ejected = false;
        }
        tellDisk(false, DiskEvent{name, true});
    }

    void play(const TimelineEvent& event)
    {
        switch (event.kind) {
        case TimelineEvent::Kind::appeared: return appear(event.name, event.mounted);
        case TimelineEvent::Kind::disappeared: return disappear(event.name);
        // The dissenter is dropped here because a timeline has no requester to tell; a watcher's
        // refusal is still kept in `refused` by mountVolume.
        case TimelineEvent::Kind::mount: mountVolume(event.name); return;
        case TimelineEvent::Kind::unmount: unmountVolume(event.name); return;
        }
    }

    // Carries out a request the script approved; the dissenter when it could not be.
    std::optional<Dissenter> carryOut(Request::Kind kind, const std::string& disk)
    {
        {
            std::lock_guard lock(mutex);
            // The disk was attached when the request started, but may have left during the
            // answer's delay: asked at 0 s, gone at 2 s, answered at 5 s gives notFound.
            if (!disks.at(disk).attached) return Dissenter{DAReturn::notFound, std::nullopt};
        }
        if (kind == Request::Kind::unmount) {
            for (const auto& volume : volumesOf(disk, true)) unmountVolume(volume);
            return std::nullopt;
        }
        if (kind == Request::Kind::eject) {
            for (const auto& volume : volumesOf(disk, true)) unmountVolume(volume);
            // Locked only after the loop, since unmountVolume takes the same non-recursive mutex.
            std::lock_guard lock(mutex);
            disks.at(disk).ejected = true;
            return std::nullopt;
        }
        {
            std::lock_guard lock(mutex);
            disks.at(disk).ejected = false;
        }
        for (const auto& volume : volumesOf(disk, false)) {
            // The first refusal ends the request and nothing is rolled back: if sdb2 of sdb1, sdb2
            // and sdb3 is refused, sdb1 stays mounted and sdb3 is not tried.
            if (auto refusal = mountVolume(volume)) return refusal;
        }
        return std::nullopt;
    }

    void answer(RequestID id, Request::Kind kind, const std::string& disk, const Answer& scripted, const Completion& done)
    {
        std::optional<Dissenter> refusal;
        if (scripted.kind == Answer::Kind::refuse) refusal = scripted.dissenter;
        else refusal = carryOut(kind, disk);
        {
            // The record is completed before the completion runs, so a completion that reads
            // requests() finds its own answer there. The lock is gone by then, which also lets it
            // start another request.
            std::lock_guard lock(mutex);
            for (auto& request : requests) {
                if (request.id != id) continue;
                request.answeredAt = clock.uptime();
                request.refusal = refusal;
            }
        }
        if (done) done(refusal);
    }
};

// ---- Construction

SimulatedDiskArb::SimulatedDiskArb(std::map<std::string, Disk, std::less<>> disks, std::vector<TimelineEvent> timeline,
                                   Support::Clock& clock, Support::Scheduler& scheduler)
    : shared_(std::make_shared<Shared>(clock, scheduler))
{
    shared_->disks = std::move(disks);
    // Events keep their order: the scheduler runs equal times in the order they were scheduled.
    std::stable_sort(timeline.begin(), timeline.end(), [](const auto& a, const auto& b) { return a.at < b.at; });
    for (auto& event : timeline) {
        const auto at = event.at;
        // Captures the shared state rather than `this`, because the scheduler may still hold the
        // event after the backend is destroyed.
        scheduler.schedule(at, [shared = shared_, event = std::move(event)] {
            CallbackGate::Pass pass(shared->gate);
            if (pass) shared->play(event);
        });
    }
}

// A request still waiting at this point gets no answer: its completion is behind the same gate.
SimulatedDiskArb::~SimulatedDiskArb() { shared_->gate.close(); }

// ---- Requests

Support::Result<DiskArb::RequestID, DiskArb::StartFailure> SimulatedDiskArb::start(Request::Kind kind,
                                                                                  std::string_view bsdName,
                                                                                  Completion done)
{
    if (!DiskName::isPlain(bsdName)) {
        return Support::failure(StartFailure{StartFailure::Kind::noDisk, "the disk name is not a plain disk name"});
    }
    Answer scripted;
    Request request;
    {
        std::lock_guard lock(shared_->mutex);
        const auto found = shared_->disks.find(bsdName);
        // An unknown disk and a detached one fail alike, before an answer is used up or a request
        // recorded.
        if (found == shared_->disks.end() || !found->second.attached) {
            return Support::failure(StartFailure{StartFailure::Kind::noDisk, "no disk " + std::string(bsdName) + " is attached"});
        }
        const auto& answers = kind == Request::Kind::unmount ? found->second.unmountAnswers
                              : kind == Request::Kind::mount ? found->second.mountAnswers
                                                             : found->second.ejectAnswers;
        auto& cursor = (kind == Request::Kind::unmount ? shared_->unmountCursor
                        : kind == Request::Kind::mount ? shared_->mountCursor
                                                       : shared_->ejectCursor)[found->first];
        if (!answers.empty()) {
            // With two answers, cursors 0, 1 and 2 pick entries 0, 1 and min(2, 1) = 1. The empty
            // list must be kept out, as size() - 1 would wrap around; `scripted` then keeps its
            // defaults, approval with no delay.
            scripted = answers[std::min(cursor, answers.size() - 1)];
            ++cursor;
        }
        request.id = shared_->nextRequest++;
        request.kind = kind;
        request.disk = found->first;
        request.startedAt = shared_->clock.uptime();
        shared_->requests.push_back(request);
    }
    // For an answer of kind none the caller still gets an id, but the completion is discarded and
    // the record's answeredAt stays empty.
    if (scripted.kind != Answer::Kind::none) {
        shared_->scheduler.schedule(scripted.delay, [shared = shared_, request, scripted, done = std::move(done)] {
            CallbackGate::Pass pass(shared->gate);
            if (pass) shared->answer(request.id, request.kind, request.disk, scripted, done);
        });
    }
    return request.id;
}

Support::Result<DiskArb::RequestID, DiskArb::StartFailure> SimulatedDiskArb::unmountWhole(std::string_view bsdName,
                                                                                         Completion done)
{
    return start(Request::Kind::unmount, bsdName, std::move(done));
}

Support::Result<DiskArb::RequestID, DiskArb::StartFailure> SimulatedDiskArb::mountWhole(std::string_view bsdName,
                                                                                       Completion done)
{
    return start(Request::Kind::mount, bsdName, std::move(done));
}

// The list of names is ignored: the outcome depends on the disk and its script alone.
Support::Result<DiskArb::RequestID, DiskArb::StartFailure>
SimulatedDiskArb::ejectWhole(std::string_view bsdName, const std::vector<std::string>&, Completion done)
{
    return start(Request::Kind::eject, bsdName, std::move(done));
}

void SimulatedDiskArb::cancel(RequestID id)
{
    // A scripted answer stands for work the arbiter has already begun: it
    // still lands. Only the record shows that the requester gave up.
    std::lock_guard lock(shared_->mutex);
    // An unknown id changes nothing, and a request already answered is marked all the same.
    for (auto& request : shared_->requests) {
        if (request.id == id) request.cancelled = true;
    }
}

// ---- Watching

namespace {

// Ties a registration to an object's lifetime. The function is called without a check, so it must
// not be empty.
class SimulatedRegistration final : public DiskArb::Registration {
public:
    explicit SimulatedRegistration(std::function<void()> unregister) : unregister_(std::move(unregister)) {}
    ~SimulatedRegistration() override { unregister_(); }

private:
    std::function<void()> unregister_;
};

} // namespace

Support::Result<std::unique_ptr<DiskArb::Registration>, std::string> SimulatedDiskArb::watch(Callbacks callbacks)
{
    auto watch = std::make_shared<Shared::Watch>();
    watch->callbacks = std::move(callbacks);
    {
        std::lock_guard lock(shared_->mutex);
        shared_->watches.push_back(watch);
    }
    // The disks attached now are reported first, on the scheduler, as later events are.
    shared_->scheduler.schedule(Support::Duration::zero(), [shared = shared_, watch] {
        CallbackGate::Pass pass(shared->gate);
        if (!pass) return;
        // Gathered when the task runs, not when watch() was called, so a disk that left in between
        // is not listed. Volumes already mounted are reported as appeared, with no mounted event.
        std::vector<DiskEvent> attached;
        {
            std::lock_guard lock(shared->mutex);
            for (const auto& [name, disk] : shared->disks) {
                if (!disk.attached) continue;
                attached.push_back(DiskEvent{name, true});
                for (const auto& volume : disk.volumes) attached.push_back(DiskEvent{volume.bsdName, false});
            }
        }
        // Going through toEach for a single watch applies its gate and delivery lock here too, so
        // a registration dropped before this task ran hears nothing.
        shared->toEach({watch}, [&](const Callbacks& given) {
            if (!given.diskAppeared) return;
            for (const auto& event : attached) given.diskAppeared(event);
        });
    });
    auto unregister = [shared = shared_, watch] {
        // The gate closes before the list is changed, because a delivery may be working from an
        // earlier copy of that list.
        watch->gate.close();
        std::lock_guard lock(shared->mutex);
        shared->watches.erase(std::remove(shared->watches.begin(), shared->watches.end(), watch), shared->watches.end());
    };
    return std::unique_ptr<Registration>(std::make_unique<SimulatedRegistration>(std::move(unregister)));
}

std::optional<Dissenter> SimulatedDiskArb::attemptMount(std::string_view volume) { return shared_->mountVolume(volume); }

void SimulatedDiskArb::usbDeviceTaken(std::string_view disk)
{
    std::string name;
    {
        std::lock_guard lock(shared_->mutex);
        const auto found = shared_->disks.find(disk);
        if (found == shared_->disks.end()) return;
        name = found->first;
    }
    // Called with the mutex released, as disappear locks it itself; the lookup above ensures that
    // its at() finds the name.
    shared_->disappear(name);
}

void SimulatedDiskArb::usbDeviceGivenBack(std::string_view disk)
{
    std::string name;
    Return script;
    {
        std::lock_guard lock(shared_->mutex);
        const auto found = shared_->disks.find(disk);
        if (found == shared_->disks.end()) return;
        name = found->first;
        script = found->second.afterRelease;
    }
    // Two chained steps, the second counted from the first: with the default times the disk
    // appears 1 s after the return and its volumes mount at 2 s. The gate is tested in both, since
    // the backend can go in between.
    shared_->scheduler.schedule(script.appearsAfter, [shared = shared_, name, script] {
        CallbackGate::Pass pass(shared->gate);
        if (!pass) return;
        shared->appear(name, false);
        if (!script.mounts) return;
        shared->scheduler.schedule(script.mountsAfter, [shared, name] {
            CallbackGate::Pass again(shared->gate);
            if (!again) return;
            // Unlike a mount request, a refusal here doesn't stop the remaining volumes. If the
            // disk has left again, mountVolume returns notFound and nothing changes.
            for (const auto& volume : shared->volumesOf(name, false)) shared->mountVolume(volume);
        });
    });
}

// ---- Observation

std::vector<SimulatedDiskArb::Request> SimulatedDiskArb::requests() const
{
    // Returns a copy, so the caller can read it while later answers update the originals.
    std::lock_guard lock(shared_->mutex);
    return shared_->requests;
}

std::vector<SimulatedDiskArb::RefusedMount> SimulatedDiskArb::refusedMounts() const
{
    std::lock_guard lock(shared_->mutex);
    return shared_->refused;
}

bool SimulatedDiskArb::isAttached(std::string_view disk) const
{
    std::lock_guard lock(shared_->mutex);
    const auto found = shared_->disks.find(disk);
    return found != shared_->disks.end() && found->second.attached;
}

bool SimulatedDiskArb::isEjected(std::string_view disk) const
{
    std::lock_guard lock(shared_->mutex);
    const auto found = shared_->disks.find(disk);
    return found != shared_->disks.end() && found->second.attached && found->second.ejected;
}

bool SimulatedDiskArb::knowsDisk(std::string_view disk) const
{
    std::lock_guard lock(shared_->mutex);
    return shared_->disks.find(disk) != shared_->disks.end();
}

std::optional<SimulatedDiskArb::Volume> SimulatedDiskArb::volume(std::string_view name) const
{
    std::lock_guard lock(shared_->mutex);
    auto [disk, found] = shared_->findVolume(name);
    if (!found) return std::nullopt;
    return *found;
}

// Test the value inside, not the optional itself: a known but unmounted volume gives an optional
// that holds false, and so converts to true.
std::optional<bool> SimulatedDiskArb::isMounted(std::string_view volume) const
{
    std::lock_guard lock(shared_->mutex);
    auto [disk, found] = shared_->findVolume(volume);
    if (!found) return std::nullopt;
    return found->mounted;
}

} // namespace Platform
