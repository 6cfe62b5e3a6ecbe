#pragma once

#include "Platform/diskarb/DiskArb.h"

#include <nlohmann/json_fwd.hpp>

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace Platform {

class SimulatedMachine;

// The disk arbiter of a simulated machine, from the "diskArbitration" section
// of its machine file (format in fixtures/machines/README.md): which whole
// disks it knows, their volumes, how it answers each unmount and mount
// (carried out, refused with or without a text, never answered, answered
// late), and a timeline of disks arriving and leaving and volumes being
// mounted. Time is the given clock's: the timeline starts when the backend is
// made, and answers and events run on the given scheduler, so under a fake
// clock a test plays minutes of arrivals instantly.
//
// Mount approval is the one thing here that the Linux host cannot do: Linux
// mounts without asking anyone, so the host backend approves every mount and
// the veto exists only in this backend. Before a volume is mounted (by the
// timeline, by `attemptMount` or by a whole-disk mount) every watcher is asked,
// and the first dissenter refuses the mount.
class SimulatedDiskArb final : public DiskArb {
public:
    // One scripted answer to a request.
    struct Answer {
        enum class Kind { approve, refuse, none };
        Kind kind = Kind::approve;
        Dissenter dissenter;           // what a refusal says (status and optional text)
        Support::Duration delay{};     // how long the arbiter takes to answer
    };

    struct Volume {
        std::string bsdName;
        std::string mountPoint;
        bool mounted = false;
    };

    // What becomes of a disk once its USB device, taken from the system by a
    // capture, is given back: the system finds the disk again and, as a Mac
    // does, mounts its volumes (asking every watcher first).
    struct Return {
        Support::Duration appearsAfter = std::chrono::seconds(1); // after the device is given back
        bool mounts = true;                                         // false: it stays unmounted until asked
        Support::Duration mountsAfter = std::chrono::seconds(1);  // after it appeared
    };

    struct Disk {
        bool attached = true;
        std::vector<Volume> volumes;
        // Successive requests take successive answers; the last one repeats.
        // No answers: every request is carried out at once.
        std::vector<Answer> unmountAnswers;
        std::vector<Answer> mountAnswers;
        std::vector<Answer> ejectAnswers;
        Return afterRelease;
        // An eject was carried out: the disk stays attached (so it can be
        // mounted again), its volumes unmounted, until it leaves or a mount
        // brings them back.
        bool ejected = false;
    };

    struct TimelineEvent {
        enum class Kind { appeared, disappeared, mount, unmount };
        Support::Duration at{}; // after the backend was made
        Kind kind = Kind::appeared;
        std::string name;       // the whole disk (appeared, disappeared) or the volume (mount, unmount)
        // Appeared only: the disk comes with its volumes mounted, without
        // asking any watcher, as a Linux desktop's automounter can mount a
        // drive before a watcher has looked at it.
        bool mounted = false;
    };

    // What happened to one request, for tests and demonstrations.
    struct Request {
        enum class Kind { unmount, mount, eject };
        RequestID id = 0;
        Kind kind = Kind::unmount;
        std::string disk;
        Support::Duration startedAt{};                 // the clock's uptime
        std::optional<Support::Duration> answeredAt;   // when the completion ran
        std::optional<Dissenter> refusal;              // the answer's dissenter, once answered
        bool cancelled = false;                        // the requester stopped waiting
    };

    // A mount that a watcher refused.
    struct RefusedMount {
        MountEvent volume;
        Dissenter dissenter;
        Support::Duration at{};
    };

    // The section's own JSON (the value of "diskArbitration"); a section that
    // breaks the format is refused with the place and the reason.
    static Support::Result<std::shared_ptr<SimulatedDiskArb>, std::string>
    fromSection(const nlohmann::json& section, Support::Clock& clock, Support::Scheduler& scheduler);
    // The machine's section; a machine without one has an arbiter that knows no disks.
    static Support::Result<std::shared_ptr<SimulatedDiskArb>, std::string>
    fromMachine(const SimulatedMachine& machine, Support::Clock& clock, Support::Scheduler& scheduler);

    SimulatedDiskArb(std::map<std::string, Disk, std::less<>> disks, std::vector<TimelineEvent> timeline,
                     Support::Clock& clock, Support::Scheduler& scheduler);
    ~SimulatedDiskArb() override;
    SimulatedDiskArb(const SimulatedDiskArb&) = delete;
    SimulatedDiskArb& operator=(const SimulatedDiskArb&) = delete;

    Support::Result<RequestID, StartFailure> unmountWhole(std::string_view bsdName, Completion done) override;
    Support::Result<RequestID, StartFailure> mountWhole(std::string_view bsdName, Completion done) override;
    // An eject takes the disk's `eject` answers; one carried out unmounts
    // what is still mounted and marks the disk ejected.
    Support::Result<RequestID, StartFailure> ejectWhole(std::string_view bsdName,
                                                        const std::vector<std::string>& leavingWith,
                                                        Completion done) override;
    void cancel(RequestID request) override;
    Support::Result<std::unique_ptr<Registration>, std::string> watch(Callbacks callbacks) override;

    // The system tries to mount the volume now, on the calling thread: every
    // watcher is asked first. Nothing when it was mounted (or already was),
    // else the dissenter that refused it (`notFound` for a volume of no
    // attached disk).
    std::optional<Dissenter> attemptMount(std::string_view volume);

    // The USB device the whole disk sits on was taken from the system (its
    // storage driver detached): the disk leaves now, its volumes unmounted
    // first, as when it is unplugged. Nothing for a disk that is not attached
    // or not known.
    void usbDeviceTaken(std::string_view disk);
    // The device was given back: the disk comes back and mounts as its
    // `afterRelease` says, on the scheduler. Nothing for a disk not known.
    void usbDeviceGivenBack(std::string_view disk);

    std::vector<Request> requests() const;
    std::vector<RefusedMount> refusedMounts() const;
    bool isAttached(std::string_view disk) const;
    // An eject of the disk was carried out and it has not left nor been mounted since.
    bool isEjected(std::string_view disk) const;
    // The arbiter lists the whole disk (attached or not).
    bool knowsDisk(std::string_view disk) const;
    // The volume as the arbiter holds it now; nothing for a volume it does not know.
    std::optional<Volume> volume(std::string_view name) const;
    // Nothing for a volume the arbiter does not know.
    std::optional<bool> isMounted(std::string_view volume) const;

    struct Shared; // state shared with the work scheduled on the clock

private:
    Support::Result<RequestID, StartFailure> start(Request::Kind kind, std::string_view bsdName, Completion done);

    std::shared_ptr<Shared> shared_;
};

} // namespace Platform
