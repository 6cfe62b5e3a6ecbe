#include "Platform/filesystem/FileSystemSpace.h"

#include "Support/JsonReader.h"
#include "Support/Logger.h"

#include <sys/statvfs.h>

#include <cerrno>

namespace Platform {

std::shared_ptr<const FileSystemSpace> FileSystemSpace::forMachine(const Machine& machine)
{
    if (const auto* simulated = machine.simulatedMachine()) return std::make_shared<SimulatedFileSystemSpace>(*simulated);
    return std::make_shared<HostFileSystemSpace>();
}

std::optional<FileSystemSpace::VolumeCapacity> HostFileSystemSpace::volumeCapacity(std::string_view) const
{
    return std::nullopt;
}

std::optional<FileSystemSpace::BlockCounts> HostFileSystemSpace::blockCounts(std::string_view path) const
{
    const std::string terminated(path);
    struct statvfs figures {};
    int result = 0;
    do {
        result = ::statvfs(terminated.c_str(), &figures);
    } while (result != 0 && errno == EINTR);
    if (result != 0) return std::nullopt;
    return BlockCounts{static_cast<std::uint64_t>(figures.f_blocks), static_cast<std::uint64_t>(figures.f_bavail),
                       static_cast<std::uint64_t>(figures.f_frsize)};
}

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
    return found->second.counts;
}

} // namespace Platform
