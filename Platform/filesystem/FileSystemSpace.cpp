/*
 * Answers how much space a volume has, from statvfs on the host or from figures loaded once for a
 * simulated machine. On the host, each count runs on a detached thread that shares a Call with its
 * waiting caller. A caller who gives up files that Call under its path, and while it is unfinished
 * later questions about the path get no figures. The simulated side reads its section in the
 * constructor and afterwards only looks things up.
 */
#include "Platform/filesystem/FileSystemSpace.h"

#include "Support/JsonReader.h"
#include "Support/Logger.h"

#include <sys/statvfs.h>

#include <cerrno>
#include <condition_variable>
#include <map>
#include <mutex>
#include <system_error>
#include <thread>

namespace Platform {

std::shared_ptr<const FileSystemSpace> FileSystemSpace::forMachine(const Machine& machine)
{
    if (const auto* simulated = machine.simulatedMachine()) return std::make_shared<SimulatedFileSystemSpace>(*simulated);
    return std::make_shared<HostFileSystemSpace>();
}

// One call of the counter, shared by its caller and the thread it runs on.
struct HostFileSystemSpace::Call {
    // Guards `done` and `counts`, which are set together, so whoever sees `done` also sees the
    // final counts.
    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;
    std::optional<BlockCounts> counts;
};

// The calls whose caller stopped waiting and whose counter has not come back, by path.
struct HostFileSystemSpace::Calls {
    // Where both are held, this mutex is taken before a Call's own.
    std::mutex mutex;
    // The transparent comparison lets a string_view be looked up without building a string.
    std::map<std::string, std::shared_ptr<Call>, std::less<>> outstanding;
};

// The clock is kept by reference and must outlive this object. An empty counter is replaced here,
// so blockCounts can call it unchecked.
HostFileSystemSpace::HostFileSystemSpace(Support::Duration limit, Counter counter, const Support::Clock& clock)
    : limit_(limit), counter_(counter ? std::move(counter) : Counter(&HostFileSystemSpace::statvfsCounts)), clock_(clock),
      calls_(std::make_shared<Calls>())
{
}

std::optional<FileSystemSpace::VolumeCapacity> HostFileSystemSpace::volumeCapacity(std::string_view) const
{
    return std::nullopt;
}

std::optional<FileSystemSpace::BlockCounts> HostFileSystemSpace::statvfsCounts(const std::string& path)
{
    struct statvfs figures {};
    int result = 0;
    do {
        result = ::statvfs(path.c_str(), &figures);
    } while (result != 0 && errno == EINTR);
    if (result != 0) return std::nullopt;
    return BlockCounts{static_cast<std::uint64_t>(figures.f_blocks), static_cast<std::uint64_t>(figures.f_bavail),
                       static_cast<std::uint64_t>(figures.f_frsize)};
}

std::optional<FileSystemSpace::BlockCounts> HostFileSystemSpace::blockCounts(std::string_view path) const
{
    {
        std::lock_guard lock(calls_->mutex);
        if (const auto found = calls_->outstanding.find(path); found != calls_->outstanding.end()) {
            std::lock_guard callLock(found->second->mutex);
            if (!found->second->done) return std::nullopt; // still hung: no second thread on it
            calls_->outstanding.erase(found);
        }
    }
    auto call = std::make_shared<Call>();
    // An owned copy, since the thread may still need the path after the caller has returned and
    // its view is gone.
    std::string key(path);
    // The limit runs from the call's start, before its thread can be scheduled.
    const auto deadline = clock_.uptime() + limit_;
    try {
        // Captures copies and not `this`: a hung thread may outlast this object, and its share of
        // the Call keeps that alive.
        std::thread([call, counter = counter_, key] {
            auto counts = counter(key);
            {
                std::lock_guard lock(call->mutex);
                call->counts = std::move(counts);
                call->done = true;
            }
            // Notified after the lock is released, so the woken caller does not run straight into
            // a held mutex.
            call->ended.notify_all();
        }).detach();
    } catch (const std::system_error&) {
        return std::nullopt; // no thread to be had: no figures this time
    }

    std::unique_lock lock(call->mutex);
    // `done` is tested before the deadline, so an answer that arrives during the last wait is
    // still used. With a 2 s limit from uptime 100 s the deadline is 102 s; a wait begun at
    // 101.995 s ends near 102.005 s, and then the caller gives up.
    while (!call->done) {
        if (clock_.uptime() >= deadline) {
            // Released before the list's mutex is taken: the check at the top locks list first,
            // then call, and holding them here in the opposite order could deadlock.
            lock.unlock();
            std::lock_guard callsLock(calls_->mutex);
            calls_->outstanding.emplace(std::move(key), call);
            return std::nullopt;
        }
        // Short waits, so a limit measured on another clock than the condition's is kept.
        call->ended.wait_for(lock, std::chrono::milliseconds(10));
    }
    // Empty when the counter failed, which the caller cannot tell from a timeout.
    return call->counts;
}

// Copies the figures, so the machine is not needed afterwards. A missing section leaves no
// volumes, and a faulty entry is logged and left out while the others stay.
SimulatedFileSystemSpace::SimulatedFileSystemSpace(const SimulatedMachine& machine)
{
    const auto* section = machine.section("fileSystems");
    if (!section) return;
    Support::Logger log{"platform"};
    if (!section->is_object()) {
        log.error("simulated machine {}: fileSystems is not an object", machine.name());
        return;
    }
    for (const auto& [mountPoint, entry] : section->items()) {
        Support::JsonReader reader(entry, "fileSystems." + mountPoint);
        Volume volume;
        const auto available = reader.optionalInt64("available");
        const auto total = reader.optionalInt64("total");
        // Without either figure the volume's own request fails, as it does on a volume that gives none.
        if (available || total) volume.capacity = VolumeCapacity{available, total};
        const auto blocks = reader.optionalUInt64("blocks");
        const auto availableBlocks = reader.optionalUInt64("availableBlocks");
        const auto blockSize = reader.optionalUInt64("blockSize");
        // All three or none: "blocks" and "blockSize" alone make 2, which fails the whole entry,
        // even if its capacity figures are good. With 0 the volume simply has no counts.
        const int given = int{blocks.has_value()} + int{availableBlocks.has_value()} + int{blockSize.has_value()};
        if (given == 3) {
            volume.counts = BlockCounts{*blocks, *availableBlocks, *blockSize};
        } else if (given != 0) {
            reader.fail("\"blocks\", \"availableBlocks\" and \"blockSize\" go together");
        }
        if (!reader.ok()) {
            log.error("simulated machine {}: {}", machine.name(), reader.error());
            continue;
        }
        volumes_.emplace(mountPoint, volume);
    }
}

// The path must equal the listed mount point: with "/mnt/a" listed, "/mnt/a/b" finds nothing.
std::optional<FileSystemSpace::VolumeCapacity> SimulatedFileSystemSpace::volumeCapacity(std::string_view path) const
{
    const auto found = volumes_.find(path);
    if (found == volumes_.end()) return std::nullopt;
    return found->second.capacity;
}

std::optional<FileSystemSpace::BlockCounts> SimulatedFileSystemSpace::blockCounts(std::string_view path) const
{
    const auto found = volumes_.find(path);
    if (found == volumes_.end()) return std::nullopt;
    // Empty also for a listed volume whose entry gave no block figures.
    return found->second.counts;
}

} // namespace Platform
