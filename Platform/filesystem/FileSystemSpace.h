#pragma once

#include "Platform/Machine.h"
#include "Support/Clock.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace Platform {

// What the file system tells of the space on the volume mounted at a path.
// Two sources, as the system offers them: the volume's own capacity figures
// and the block counts of statfs. Blocking calls; no state is shared.
class FileSystemSpace {
public:
    // The volume's own figures in bytes; either may be missing. The available
    // figure leaves out space the system could purge on demand.
    struct VolumeCapacity {
        std::optional<std::int64_t> availableBytes;
        std::optional<std::int64_t> totalBytes;

        bool operator==(const VolumeCapacity&) const = default;
    };

    // statfs's counts: all blocks, the blocks an unprivileged user may still
    // fill, and the fundamental block size both are counted in (bytes).
    struct BlockCounts {
        std::uint64_t blocks = 0;
        std::uint64_t availableBlocks = 0;
        std::uint64_t blockSize = 0;

        bool operator==(const BlockCounts&) const = default;
    };

    virtual ~FileSystemSpace() = default;
    // Nothing when the path is no mounted volume or the figures cannot be had.
    virtual std::optional<VolumeCapacity> volumeCapacity(std::string_view path) const = 0;
    // Nothing when statfs fails on the path.
    virtual std::optional<BlockCounts> blockCounts(std::string_view path) const = 0;

    static std::shared_ptr<const FileSystemSpace> forMachine(const Machine& machine);
};

// statvfs on this computer. Linux keeps no capacity figure apart from
// statvfs's own, so the volume's figures never answer and every measurement
// uses the block counts, whose unit is statvfs's fragment size (f_frsize),
// the fundamental block size.
//
// A file system whose server stopped answering (a hung network mount) keeps
// statvfs waiting in the kernel for as long as it likes, and no signal takes
// it back. So each call runs on a thread of its own and its caller waits at
// most `limit`: past it, the volume has no figures this time. While a call on
// a path has not come back, later calls on that path answer nothing at once
// instead of leaving one more thread behind.
class HostFileSystemSpace final : public FileSystemSpace {
public:
    // statvfs's counts of a path, blocking; nothing when it fails.
    using Counter = std::function<std::optional<BlockCounts>(const std::string& path)>;

    static constexpr std::chrono::seconds defaultLimit{2};

    // statvfs itself unless a counter is given; the limit is measured on the clock's uptime.
    explicit HostFileSystemSpace(Support::Duration limit = defaultLimit, Counter counter = {},
                                 const Support::Clock& clock = Support::SystemClock::shared());

    std::optional<VolumeCapacity> volumeCapacity(std::string_view path) const override;
    std::optional<BlockCounts> blockCounts(std::string_view path) const override;

    // statvfs(2) of the path, retried when a signal interrupts it.
    static std::optional<BlockCounts> statvfsCounts(const std::string& path);

private:
    struct Call;
    struct Calls;

    Support::Duration limit_;
    Counter counter_;
    const Support::Clock& clock_;
    std::shared_ptr<Calls> calls_;
};

// The machine file's "fileSystems" section: mount point → figures.
class SimulatedFileSystemSpace final : public FileSystemSpace {
public:
    explicit SimulatedFileSystemSpace(const SimulatedMachine& machine);
    std::optional<VolumeCapacity> volumeCapacity(std::string_view path) const override;
    std::optional<BlockCounts> blockCounts(std::string_view path) const override;

private:
    struct Volume {
        std::optional<VolumeCapacity> capacity;
        std::optional<BlockCounts> counts;
    };
    std::map<std::string, Volume, std::less<>> volumes_;
};

} // namespace Platform
