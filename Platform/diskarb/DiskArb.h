#pragma once

#include "Platform/Machine.h"
#include "Platform/diskarb/Dissenter.h"
#include "Support/Clock.h"
#include "Support/Result.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Platform {

// The stand-in for a Mac's disk arbiter: it unmounts and mounts whole disks on
// request, tells who is watching when disks come and go and when volumes are
// mounted and unmounted, and lets a watcher refuse a mount before it happens.
//
// Two backends:
//  - HostDiskArb asks udisks2 over the system D-Bus to unmount and mount each
//    file system of a whole disk (its error name and message stand in for the
//    dissenter's status and text), learns of disks from a udev monitor and of
//    mounts from /proc/self/mountinfo;
//  - SimulatedDiskArb answers from the "diskArbitration" section of a machine
//    file: scripted answers per disk and a timeline of events, played on the
//    clock it is given (fixtures/machines/README.md).
//
// Requests answer asynchronously, as the arbiter's callbacks do: the start
// call returns at once and the completion runs later on a thread of the
// backend's. A backend never calls a completion, nor a watcher's callback,
// once it has been destroyed.
class DiskArb {
public:
    using RequestID = std::uint64_t;

    // The answer to a request: nothing when it was carried out, else who
    // refused it and why. Called at most once; never for a request the system
    // does not answer. A request for a disk the arbiter turns out not to
    // know, or made when the arbiter cannot be reached at all, answers
    // `noSuchDisk()`.
    using Completion = std::function<void(std::optional<Dissenter>)>;

    // The answer to a request whose disk is not there: status `notFound`, no text.
    static Dissenter noSuchDisk() { return Dissenter{DAReturn::notFound, std::nullopt}; }
    // The answer to a request cancelled before it changed anything: nothing
    // was unmounted or mounted, so there is nothing to undo.
    static Dissenter cancelledUntouched()
    {
        return Dissenter{DAReturn::error, std::string("cancelled before anything was changed")};
    }

    // Why a request could not even be started.
    struct StartFailure {
        enum class Kind {
            noSession, // the arbiter cannot be reached
            noDisk,    // the name is not a plain disk name, or the arbiter knows no whole disk of that name
        };
        Kind kind = Kind::noDisk;
        std::string detail; // plain English, for diagnostics

        bool operator==(const StartFailure&) const = default;
    };

    // A disk (whole or a partition) that came or went.
    struct DiskEvent {
        std::string bsdName; // disk4, disk4s2; sda, sda1 on the host
        bool isWhole = false;
        bool operator==(const DiskEvent&) const = default;
    };

    // A volume that is about to be mounted, was mounted or was unmounted.
    struct MountEvent {
        std::string bsdName;    // the volume's own disk: disk4s2, sdb1
        std::string mountPoint; // where it is (or is to be) mounted
        bool operator==(const MountEvent&) const = default;
    };

    // What a watcher is told. Callbacks of one registration run one at a time
    // on a thread of the backend's; each may be left empty.
    struct Callbacks {
        std::function<void(const DiskEvent&)> diskAppeared;
        std::function<void(const DiskEvent&)> diskDisappeared;
        // Asked before a volume is mounted: a dissenter refuses the mount.
        std::function<std::optional<Dissenter>(const MountEvent&)> approveMount;
        std::function<void(const MountEvent&)> mounted;
        std::function<void(const MountEvent&)> unmounted;
    };

    // A watcher's place on the arbiter. Destroying it unregisters the
    // callbacks and waits for one that is running (unless it is destroyed from
    // inside that very callback): once the destructor has returned, none of
    // them runs again.
    class Registration {
    public:
        virtual ~Registration() = default;
    };

    virtual ~DiskArb() = default;

    // Starts unmounting every volume of the whole disk `bsdName`.
    virtual Support::Result<RequestID, StartFailure> unmountWhole(std::string_view bsdName, Completion done) = 0;
    // Starts mounting the whole disk's volumes again.
    virtual Support::Result<RequestID, StartFailure> mountWhole(std::string_view bsdName, Completion done) = 0;
    // Starts ejecting the whole disk `bsdName`, whose volumes an unmount took
    // down just before: what is still built on it is taken down and the disk
    // is told it may go. `leavingWith` names the other whole disks that leave
    // in the same eject (a RAID set's members): a layer built from this disk
    // and those alone goes with them, a layer with a member anywhere else
    // refuses the eject. The device stays attached (its USB device is not
    // powered off), so it can be mounted again without unplugging it. An
    // arbiter that cannot eject refuses to start with `noSession`.
    virtual Support::Result<RequestID, StartFailure> ejectWhole(std::string_view bsdName,
                                                                const std::vector<std::string>& leavingWith,
                                                                Completion done);
    // The requester stopped waiting: the arbiter leaves alone what it has not
    // begun. Work already under way still finishes, and its completion still
    // comes with what happened: `cancelledUntouched()` when nothing was.
    virtual void cancel(RequestID request) = 0;

    // Registers a watcher. The whole disks and partitions attached now are
    // reported as appeared first, as the arbiter does for a new registration.
    virtual Support::Result<std::unique_ptr<Registration>, std::string> watch(Callbacks callbacks) = 0;

    // The host's arbiter, or the simulated machine's playing its timeline on
    // `clock` and `scheduler` (which must outlive it). Fails only for a
    // simulated machine whose section is malformed.
    static Support::Result<std::shared_ptr<DiskArb>, std::string> forMachine(const Machine& machine, Support::Clock& clock,
                                                                            Support::Scheduler& scheduler);
};

} // namespace Platform
