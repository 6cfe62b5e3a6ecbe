#pragma once

#include "Platform/Machine.h"

#include <cstdint>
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
class HostFileSystemSpace final : public FileSystemSpace {
public:
    std::optional<VolumeCapacity> volumeCapacity(std::string_view path) const override;
    std::optional<BlockCounts> blockCounts(std::string_view path) const override;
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
