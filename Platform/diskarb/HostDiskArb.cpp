#include "Platform/diskarb/HostDiskArb.h"

#include "Platform/diskarb/CallbackGate.h"
#include "Platform/diskarb/MountChanges.h"
#include "Platform/diskarb/UDisks.h"
#include "Platform/smart/HostDiskNode.h"

#include <libudev.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <thread>

namespace Platform {

// ---- Requests

struct HostDiskArb::State {
    CallbackGate gate; // closed when the backend goes; request threads then finish quietly
    std::mutex mutex;
    std::map<RequestID, std::shared_ptr<std::atomic<bool>>> cancelled;
    RequestID nextRequest = 1;
};

namespace {

// Runs one request on its own thread: each file system in turn, stopping at
// the first refusal, or before the next one once the requester has gone.
void runRequest(std::shared_ptr<HostDiskArb::State> state, DiskArb::RequestID id, bool unmount,
                UDisks::Connection connection, std::vector<UDisks::FileSystem> fileSystems,
                std::shared_ptr<std::atomic<bool>> cancelled, DiskArb::Completion done)
{
    auto finish = [&](std::optional<Dissenter> answer) {
        {
            std::lock_guard lock(state->mutex);
            state->cancelled.erase(id);
        }
        CallbackGate::Pass pass(state->gate);
        if (pass && done) done(std::move(answer));
    };
    auto forget = [&] {
        std::lock_guard lock(state->mutex);
        state->cancelled.erase(id);
    };

    const auto step = unmount ? UDisks::Step::unmount : UDisks::Step::mount;
    for (const auto& fileSystem : fileSystems) {
        if (cancelled->load()) {
            return finish(Dissenter{DAReturn::error, std::string("stopped before every volume was done: the request was cancelled")});
        }
        const auto reply = unmount ? connection.unmount(fileSystem.objectPath) : connection.mount(fileSystem.objectPath);
        const auto outcome = UDisks::outcomeOf(step, reply);
        switch (outcome.kind) {
        case UDisks::Outcome::Kind::done: continue;
        case UDisks::Outcome::Kind::refused: return finish(outcome.dissenter);
        case UDisks::Outcome::Kind::noDisk: return finish(Dissenter{DAReturn::notFound, std::nullopt});
        case UDisks::Outcome::Kind::noSession:
            return finish(Dissenter{DAReturn::error, reply.message.empty() ? std::nullopt : std::optional(reply.message)});
        case UDisks::Outcome::Kind::noAnswer: return forget(); // nobody knows what happened: no answer, as with no reply
        }
    }
    finish(std::nullopt);
}

} // namespace

HostDiskArb::HostDiskArb() : HostDiskArb(Sources{}) {}

HostDiskArb::HostDiskArb(Sources sources) : sources_(std::move(sources)), state_(std::make_shared<State>()) {}

HostDiskArb::~HostDiskArb() { state_->gate.close(); }

Support::Result<DiskArb::RequestID, DiskArb::StartFailure> HostDiskArb::start(bool unmount, std::string_view bsdName,
                                                                             Completion done)
{
    // The object path is built from a plain name only.
    const auto diskPath = UDisks::blockObjectPath(bsdName);
    if (!diskPath) return Support::failure(StartFailure{StartFailure::Kind::noDisk, "the disk name is not a plain disk name"});
    auto connection = sources_.connect ? sources_.connect() : UDisks::Connection::openSystem();
    if (!connection.ok()) return Support::failure(StartFailure{StartFailure::Kind::noSession, connection.error().message});
    auto listed = connection->fileSystemsOf(*diskPath);
    if (!listed.ok()) {
        const auto outcome = UDisks::outcomeOf(UDisks::Step::lookUp, listed.error());
        const auto kind = outcome.kind == UDisks::Outcome::Kind::noDisk ? StartFailure::Kind::noDisk
                                                                          : StartFailure::Kind::noSession;
        return Support::failure(StartFailure{kind, listed.error().message});
    }
    std::vector<UDisks::FileSystem> chosen;
    for (auto& fileSystem : listed.value()) {
        if (fileSystem.mountPoints.empty() != unmount) chosen.push_back(std::move(fileSystem));
    }
    auto cancelled = std::make_shared<std::atomic<bool>>(false);
    RequestID id = 0;
    {
        std::lock_guard lock(state_->mutex);
        id = state_->nextRequest++;
        state_->cancelled.emplace(id, cancelled);
    }
    // Detached: a request that outlives the backend finishes its calls and answers nobody.
    std::thread(runRequest, state_, id, unmount, std::move(connection).value(), std::move(chosen), cancelled,
                std::move(done))
        .detach();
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

void HostDiskArb::cancel(RequestID request)
{
    std::lock_guard lock(state_->mutex);
    const auto found = state_->cancelled.find(request);
    if (found != state_->cancelled.end()) found->second->store(true);
}

// ---- Watching

namespace {

struct UdevHandles {
    udev* context = nullptr;
    udev_monitor* monitor = nullptr;
    ~UdevHandles()
    {
        if (monitor) udev_monitor_unref(monitor);
        if (context) udev_unref(context);
    }
};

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
    for (const auto& entry : fs::directory_iterator(fs::path(sys) / "block", error)) {
        const auto name = entry.path().filename().string();
        if (HostDiskNode::isSafeDiskName(name)) disks.push_back(name);
    }
    std::sort(disks.begin(), disks.end());
    for (const auto& disk : disks) {
        found.push_back(DiskArb::DiskEvent{disk, true});
        std::vector<std::string> partitions;
        std::error_code inner;
        for (const auto& entry : fs::directory_iterator(fs::path(sys) / "block" / disk, inner)) {
            const auto name = entry.path().filename().string();
            if (HostDiskNode::isSafeDiskName(name) && fs::exists(entry.path() / "partition", inner)) partitions.push_back(name);
        }
        std::sort(partitions.begin(), partitions.end());
        for (auto& partition : partitions) found.push_back(DiskArb::DiskEvent{std::move(partition), false});
    }
    return found;
}

class HostWatch final : public DiskArb::Registration {
public:
    HostWatch(DiskArb::Callbacks callbacks, std::unique_ptr<UdevHandles> udev, int stopFd, int mountFd,
              HostDiskArb::Sources sources)
        : callbacks_(std::move(callbacks)), udev_(std::move(udev)), stopFd_(stopFd), mountFd_(mountFd),
          sources_(std::move(sources))
    {
        thread_ = std::thread([this] { run(); });
    }

    ~HostWatch() override
    {
        gate_.close();
        const std::uint64_t one = 1;
        [[maybe_unused]] const auto written = ::write(stopFd_, &one, sizeof one);
        if (thread_.get_id() == std::this_thread::get_id()) thread_.detach(); // destroyed from its own callback
        else thread_.join();
        ::close(stopFd_);
        if (mountFd_ >= 0) ::close(mountFd_);
    }

private:
    template <class Event>
    void tell(const std::function<void(const Event&)>& callback, const Event& event)
    {
        CallbackGate::Pass pass(gate_);
        if (pass && callback) callback(event);
    }

    MountTable readMounts() const { return MountTable::parse(readAll(sources_.mountInfo)); }

    void run()
    {
        for (const auto& disk : attachedDisks(sources_.sys)) tell(callbacks_.diskAppeared, disk);
        auto mounts = readMounts();
        const VolumeNamer namer = [sys = sources_.sys](const MountTable::Mount& mount) { return kernelVolumeName(mount, sys); };

        pollfd fds[3] = {{stopFd_, POLLIN, 0}, {udev_monitor_get_fd(udev_->monitor), POLLIN, 0}, {mountFd_, POLLPRI, 0}};
        const nfds_t count = mountFd_ >= 0 ? 3 : 2;
        while (gate_.isOpen()) {
            for (auto& fd : fds) fd.revents = 0;
            if (::poll(fds, count, -1) < 0) {
                if (errno == EINTR) continue;
                return;
            }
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

    void receiveDevice()
    {
        udev_device* device = udev_monitor_receive_device(udev_->monitor);
        if (!device) return;
        const char* action = udev_device_get_action(device);
        const char* type = udev_device_get_devtype(device);
        const char* name = udev_device_get_sysname(device);
        if (action && type && name && HostDiskNode::isSafeDiskName(name)) {
            const DiskArb::DiskEvent event{name, std::strcmp(type, "disk") == 0};
            if (std::strcmp(action, "add") == 0) tell(callbacks_.diskAppeared, event);
            else if (std::strcmp(action, "remove") == 0) tell(callbacks_.diskDisappeared, event);
        }
        udev_device_unref(device);
    }

    DiskArb::Callbacks callbacks_;
    std::unique_ptr<UdevHandles> udev_;
    int stopFd_;
    int mountFd_;
    HostDiskArb::Sources sources_;
    CallbackGate gate_;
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
    if (udev_monitor_filter_add_match_subsystem_devtype(udev->monitor, "block", nullptr) < 0 ||
        udev_monitor_enable_receiving(udev->monitor) < 0) {
        return Support::failure(std::string("the udev monitor cannot receive block device events"));
    }
    const int stopFd = ::eventfd(0, EFD_CLOEXEC);
    if (stopFd < 0) return Support::failure(std::string("cannot make an event descriptor: ") + std::strerror(errno));
    // Without a readable mount table, disks are still watched; mounts are not.
    const int mountFd = ::open(sources_.mountInfo.c_str(), O_RDONLY | O_CLOEXEC);
    return std::unique_ptr<Registration>(
        std::make_unique<HostWatch>(std::move(callbacks), std::move(udev), stopFd, mountFd, sources_));
}

} // namespace Platform
