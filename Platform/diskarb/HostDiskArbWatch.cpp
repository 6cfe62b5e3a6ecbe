/*
 * Watches the computer's disks and mounts and reports each change through the caller's callbacks.
 * `watch` opens a udev monitor, a stop descriptor and the mount table, then gives them to a
 * `WatchCore` that one thread runs. That thread first reports the disks already present, then
 * sleeps in `poll` and turns udev events and mount table changes into callbacks. Each callback
 * passes through the core's gate, which closes when the caller destroys the returned registration.
 * The core is shared between registration and thread, so its descriptors close only after both
 * have let go.
 */
#include "Platform/diskarb/HostDiskArb.h"

#include "Platform/DiskName.h"
#include "Platform/diskarb/CallbackGate.h"
#include "Platform/diskarb/MountChanges.h"
#include "Platform/diskarb/UdevDiskEvents.h"

#include <libudev.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

namespace Platform {

// ---- Watching

namespace {

// Owns both handles, so an early return from `watch` releases whatever was made by then; a handle
// still null is skipped.
struct UdevHandles {
    udev* context = nullptr;
    udev_monitor* monitor = nullptr;
    ~UdevHandles()
    {
        if (monitor) udev_monitor_unref(monitor);
        if (context) udev_unref(context);
    }
};

// Reads to the end of the stream instead of asking for a size, since files in /proc report a size
// of 0. A file that cannot be opened gives an empty string.
std::string readAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The disks and partitions sysfs lists now: each disk, then its partitions.
std::vector<DiskArb::DiskEvent> attachedDisks(const std::string& sys)
{
    namespace fs = std::filesystem;
    std::vector<DiskArb::DiskEvent> found;
    std::error_code error;
    std::vector<std::string> disks;
    // With an error code, a directory that cannot be opened gives an empty range instead of an
    // exception, so no disks are found.
    for (const auto& entry : fs::directory_iterator(fs::path(sys) / "block", error)) {
        const auto name = entry.path().filename().string();
        if (DiskName::isPlain(name)) disks.push_back(name);
    }
    std::sort(disks.begin(), disks.end());
    for (const auto& disk : disks) {
        found.push_back(DiskArb::DiskEvent{disk, true});
        std::vector<std::string> partitions;
        std::error_code inner;
        for (const auto& entry : fs::directory_iterator(fs::path(sys) / "block" / disk, inner)) {
            const auto name = entry.path().filename().string();
            // The kernel puts a `partition` attribute only in a partition's directory, which tells
            // sda1 from other entries below sda such as `queue`.
            if (DiskName::isPlain(name) && fs::exists(entry.path() / "partition", inner)) partitions.push_back(name);
        }
        std::sort(partitions.begin(), partitions.end());
        for (auto& partition : partitions) found.push_back(DiskArb::DiskEvent{std::move(partition), false});
    }
    return found;
}

// Whole disks that have media now: a size above 0 sectors in sysfs.
std::set<std::string> disksWithMedia(const std::string& sys, const std::vector<DiskArb::DiskEvent>& disks)
{
    std::set<std::string> found;
    for (const auto& disk : disks) {
        if (!disk.isWhole) continue;
        const auto size = readAll(sys + "/block/" + disk.bsdName + "/size");
        // Any character besides zeros and the newline means a size above 0: "0\n" is a drive
        // without media, "2048\n" one with it. An unreadable size counts as no media.
        if (!size.empty() && size.find_first_not_of("0\n") != std::string::npos) found.insert(disk.bsdName);
    }
    return found;
}

// What the watch's thread works with. The thread holds its own share, so a
// watch destroyed from inside one of its callbacks leaves it alive until the
// thread has come out of that callback and stopped.
class WatchCore {
public:
    // Takes ownership of both descriptors. `mountFd` may be -1, which turns mount watching off;
    // `stopFd` must be valid.
    WatchCore(DiskArb::Callbacks callbacks, std::unique_ptr<UdevHandles> udev, int stopFd, int mountFd,
              HostDiskArb::Sources sources)
        : callbacks_(std::move(callbacks)), udev_(std::move(udev)), stopFd_(stopFd), mountFd_(mountFd),
          sources_(std::move(sources))
    {
    }

    ~WatchCore()
    {
        ::close(stopFd_);
        if (mountFd_ >= 0) ::close(mountFd_);
    }

    WatchCore(const WatchCore&) = delete;
    WatchCore& operator=(const WatchCore&) = delete;

    // Stops the callbacks (waiting for one running on another thread) and the thread.
    void stop()
    {
        // The gate closes first, so no new callback can begin while the thread is still waking.
        // The write then ends a `poll` that has no timeout.
        gate_.close();
        const std::uint64_t one = 1;
        [[maybe_unused]] const auto written = ::write(stopFd_, &one, sizeof one);
    }

    void run()
    {
        // The monitor has been receiving since before this thread began, so a disk that arrives
        // during the scan waits in its queue and is not lost.
        const auto attached = attachedDisks(sources_.sys);
        withMedia_ = disksWithMedia(sources_.sys, attached);
        for (const auto& disk : attached) tell(callbacks_.diskAppeared, disk);
        // The starting point for later comparisons: mounts that exist already are not reported.
        auto mounts = readMounts();
        const VolumeNamer namer = [sys = sources_.sys](const MountTable::Mount& mount) { return kernelVolumeName(mount, sys); };

        // The kernel flags a changed mount table with POLLPRI and POLLERR, not POLLIN. Without a
        // mount descriptor only the first two entries are polled.
        pollfd fds[3] = {{stopFd_, POLLIN, 0}, {udev_monitor_get_fd(udev_->monitor), POLLIN, 0}, {mountFd_, POLLPRI, 0}};
        const nfds_t count = mountFd_ >= 0 ? 3 : 2;
        while (gate_.isOpen()) {
            for (auto& fd : fds) fd.revents = 0;
            if (::poll(fds, count, -1) < 0) {
                if (errno == EINTR) continue;
                return;
            }
            // Stop is looked at before the other descriptors, so events still pending are dropped.
            // Nothing reads the eventfd, so it stays readable once written.
            if (fds[0].revents) return;
            if (fds[1].revents & POLLIN) receiveDevice();
            if (count == 3 && (fds[2].revents & (POLLPRI | POLLERR))) {
                auto now = readMounts();
                for (const auto& change : mountChanges(mounts, now, namer)) {
                    tell(change.mounted ? callbacks_.mounted : callbacks_.unmounted, change.volume);
                }
                mounts = std::move(now);
            }
        }
    }

private:
    template <class Event>
    void tell(const std::function<void(const Event&)>& callback, const Event& event)
    {
        // The pass is held until the callback returns, which is what lets `stop` wait for it.
        // After the gate closes, the event is dropped.
        CallbackGate::Pass pass(gate_);
        if (pass && callback) callback(event);
    }

    MountTable readMounts() const { return MountTable::parse(readAll(sources_.mountInfo)); }

    void receiveDevice()
    {
        udev_device* device = udev_monitor_receive_device(udev_->monitor);
        if (!device) return;
        // libudev returns null for a missing property or attribute, and a `std::string` must not
        // be built from null.
        auto text = [](const char* value) { return std::string(value ? value : ""); };
        UdevBlockEvent event;
        event.action = text(udev_device_get_action(device));
        event.devtype = text(udev_device_get_devtype(device));
        event.sysname = text(udev_device_get_sysname(device));
        const auto size = text(udev_device_get_sysattr_value(device, "size"));
        // At most 19 characters keeps `stoull` in range: 9999999999999999999 is below the 64-bit
        // limit of 18446744073709551615. Text that fails the check leaves `sizeSectors` at its
        // default.
        if (!size.empty() && size.find_first_not_of("0123456789\n") == std::string::npos && size.size() <= 19) {
            event.sizeSectors = std::stoull(size);
        }
        // The strings libudev returned belong to the device, so they are copied into `event`
        // before this release.
        udev_device_unref(device);
        for (const auto& change : diskChangesOf(event, withMedia_)) {
            tell(change.appeared ? callbacks_.diskAppeared : callbacks_.diskDisappeared, change.disk);
        }
    }

    DiskArb::Callbacks callbacks_;
    std::unique_ptr<UdevHandles> udev_;
    int stopFd_;
    int mountFd_;
    HostDiskArb::Sources sources_;
    CallbackGate gate_;
    std::set<std::string> withMedia_; // the thread's own
};

class HostWatch final : public DiskArb::Registration {
public:
    explicit HostWatch(std::shared_ptr<WatchCore> core) : core_(std::move(core))
    {
        // The lambda captures its own shared pointer, not `this`, so the thread never touches the
        // `HostWatch`, which may be destroyed first.
        thread_ = std::thread([core = core_] { core->run(); });
    }

    ~HostWatch() override
    {
        // Must come before the join: the thread sleeps without a timeout and would otherwise never
        // end. A thread cannot join itself, hence the detach when a callback destroys the watch.
        core_->stop();
        if (thread_.get_id() == std::this_thread::get_id()) thread_.detach(); // destroyed from its own callback
        else thread_.join();
    }

private:
    std::shared_ptr<WatchCore> core_;
    std::thread thread_;
};

} // namespace

Support::Result<std::unique_ptr<DiskArb::Registration>, std::string> HostDiskArb::watch(Callbacks callbacks)
{
    auto udev = std::make_unique<UdevHandles>();
    udev->context = udev_new();
    if (!udev->context) return Support::failure(std::string("udev cannot be used"));
    // The udev daemon's events carry what it learned of a device; where no
    // daemon runs (a container), the kernel's own events still tell of disks.
    std::error_code error;
    const bool daemonRuns = std::filesystem::exists("/run/udev/control", error);
    udev->monitor = udev_monitor_new_from_netlink(udev->context, daemonRuns ? "udev" : "kernel");
    if (!udev->monitor) return Support::failure(std::string("the udev monitor cannot be opened"));
    // A null devtype lets both disks and partitions through. The filter is set before receiving
    // starts, so events of other subsystems do not get queued.
    if (udev_monitor_filter_add_match_subsystem_devtype(udev->monitor, "block", nullptr) < 0 ||
        udev_monitor_enable_receiving(udev->monitor) < 0) {
        return Support::failure(std::string("the udev monitor cannot receive block device events"));
    }
    // Made after every udev step that can fail, so those returns have no plain descriptor to
    // close.
    const int stopFd = ::eventfd(0, EFD_CLOEXEC);
    if (stopFd < 0) return Support::failure(std::string("cannot make an event descriptor: ") + std::strerror(errno));
    // Without a readable mount table, disks are still watched; mounts are not.
    const int mountFd = ::open(sources_.mountInfo.c_str(), O_RDONLY | O_CLOEXEC);
    return std::unique_ptr<Registration>(std::make_unique<HostWatch>(
        std::make_shared<WatchCore>(std::move(callbacks), std::move(udev), stopFd, mountFd, sources_)));
}

} // namespace Platform
