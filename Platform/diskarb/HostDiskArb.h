#pragma once

#include "Platform/diskarb/DiskArb.h"
#include "Platform/diskarb/UDisks.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Platform {

// This Linux computer's disk arbiter.
//
// Requests go to udisks2 over the system D-Bus: an unmount unmounts every
// mounted file system that lives on the whole disk (the disk's own, its
// partitions', and those of every device stacked on them: unlocked
// encrypted devices, LVM logical volumes, md arrays, at any depth, as sysfs
// tells), the deepest mount point first, one after another, and stops at the
// first refusal. A mount of a file system on the disk that udisks2 does not
// list refuses the request before anything is touched, and one still there
// at the end refuses it too (the kernel's mount table is read before and
// after): "unmounted" is never answered while anything on the disk is
// mounted. The backend remembers, per whole disk, which file systems its own
// unmounts took down (only those: an unmount that found no disk, had nothing
// to take down or stopped before it took anything down leaves nothing), and
// a mount brings back exactly those; when nothing is remembered (the backend
// started after the unmount, say), it mounts only what udisks2 would mount by
// itself. A request cancelled before it took anything down answers
// `cancelledUntouched()`. A mount tries every file system even after a
// refusal and answers with the first refusal. udisks2's D-Bus error name and
// message stand in for the dissenter's status and text (the mapping is
// `UDisks::outcomeOf`). The disk's object path is built only from a plain
// disk name, or for an unmount from a device-mapper layer's kernel name
// ("dm-3": a layer a drive shares with other disks, unmounted before an eject). Each request runs on a thread of its own with its own bus
// connection, as each arbiter request has its own session and queue: the
// connection, the listing of the disk's file systems and every unmount or
// mount happen there, so starting a request never waits for the bus. A disk
// udisks2 does not list, or a bus or udisks2 that cannot be reached, answers
// `noSuchDisk()`; a listing that gets no reply (or whose bus goes away while
// it is asked) gives no answer, so the requester's own limit decides.
// While tests run (`underTests()`) the system's udisks2 is still asked which
// file systems a disk has, but nothing is unmounted or mounted: the request
// is refused instead (see `UDisks::Connection::openSystem`).
//
// Watching: disks come and go as a udev monitor reports them (the udev
// daemon's events, or the kernel's own where no udev daemon runs); the disks
// present when watching begins are read from sysfs through udev; mounts and
// unmounts are changes of /proc/self/mountinfo, which the kernel signals.
//
// Mount approval has no Linux counterpart: nothing asks before a file system
// is mounted, so this backend approves every mount and never calls a
// watcher's approveMount. The veto exists only in the simulated arbiter.
class HostDiskArb final : public DiskArb {
public:
    // Where the backend reads and whom it asks; tests point these elsewhere.
    struct Sources {
        std::string mountInfo = "/proc/self/mountinfo";
        std::string sys = "/sys";
        // A fresh connection to udisks2 for each request.
        std::function<Support::Result<UDisks::Connection, UDisks::Reply>()> connect = UDisks::Connection::openSystem;
    };

    HostDiskArb();
    explicit HostDiskArb(Sources sources);
    ~HostDiskArb() override;
    HostDiskArb(const HostDiskArb&) = delete;
    HostDiskArb& operator=(const HostDiskArb&) = delete;

    Support::Result<RequestID, StartFailure> unmountWhole(std::string_view bsdName, Completion done) override;
    Support::Result<RequestID, StartFailure> mountWhole(std::string_view bsdName, Completion done) override;
    // Takes down what is still built on the disk (after its unmount): locks
    // unlocked encrypted devices, deactivates LVM logical volumes and stops md
    // arrays whose members all lie on the disk or on `leavingWith`, deepest
    // first, through udisks2; a layer with a member on any other disk, or a
    // file system still mounted, refuses the eject before anything is taken
    // down. Then asks udisks2 to eject the drive (Drive.Eject); a drive that
    // takes no eject request is left as it is: nothing on it is in use. Never
    // powers the device off, so it can be mounted again.
    Support::Result<RequestID, StartFailure> ejectWhole(std::string_view bsdName, const std::vector<std::string>& leavingWith,
                                                        Completion done) override;
    void cancel(RequestID request) override;
    Support::Result<std::unique_ptr<Registration>, std::string> watch(Callbacks callbacks) override;

    struct State; // shared with the request threads, which may outlive the backend

private:
    Support::Result<RequestID, StartFailure> start(bool unmount, std::string_view bsdName, Completion done,
                                                   std::optional<std::vector<std::string>> ejectWith = std::nullopt);

    Sources sources_;
    std::shared_ptr<State> state_;
};

} // namespace Platform
