#include "Platform/blockdevice/SimulatedBlockDevices.h"

#include "Platform/DiskName.h"
#include "Platform/blockdevice/HostBlockDevice.h"
#include "Platform/blockdevice/SimulatedBlockDevice.h"
#include "Support/JsonReader.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

namespace Platform {

namespace {

constexpr std::string_view fileKey = "file";

bool readsFromFile(const nlohmann::json& json) { return json.is_object() && json.contains(fileKey); }

// A disk whose blocks come from a file or a block device of this computer:
// only the path and the system's read limit go with it; its size and block
// size are the file's own, and its reads take the time they take.
Support::Result<SimulatedBlockDevices::FileDisk, std::string> fileDiskFrom(const nlohmann::json& json,
                                                                           const std::filesystem::path& origin)
{
    for (const auto& [key, value] : json.items()) {
        if (key != fileKey && key != "maxReadBytes") {
            return Support::failure(fmt::format("\"{}\" does not go with \"file\": a disk read from a file takes "
                                                "its size from the file and reads at the file's own speed",
                                                key));
        }
    }
    Support::JsonReader reader(json, "simulated disk");
    const auto path = reader.string(fileKey);
    const auto maxReadBytes = reader.optionalInt64("maxReadBytes");
    if (!reader.ok()) return Support::failure(reader.error());
    if (path.empty()) return Support::failure(std::string("\"file\" is empty"));
    std::filesystem::path file(path);
    if (file.is_relative()) file = (origin.empty() ? std::filesystem::current_path() : origin.parent_path()) / file;
    return SimulatedBlockDevices::FileDisk{std::move(file), maxReadBytes};
}

// The size in bytes the device tree gives the whole disk of that name, when
// it lists one with a size (the search goes no deeper than a registry does).
std::optional<std::uint64_t> treeSize(const nlohmann::json& entry, std::string_view name, int depth)
{
    if (!entry.is_object() || depth > 64) return std::nullopt;
    if (const auto properties = entry.find("properties"); properties != entry.end() && properties->is_object()) {
        const auto bsdName = properties->find("BSD Name");
        const auto whole = properties->find("Whole");
        const auto size = properties->find("Size");
        if (bsdName != properties->end() && bsdName->is_string() && bsdName->get<std::string>() == name &&
            whole != properties->end() && whole->is_boolean() && whole->get<bool>() && size != properties->end() &&
            size->is_number_unsigned()) {
            return size->get<std::uint64_t>();
        }
    }
    if (const auto children = entry.find("children"); children != entry.end() && children->is_array()) {
        for (const auto& child : *children) {
            if (auto found = treeSize(child, name, depth + 1)) return found;
        }
    }
    return std::nullopt;
}

// A disk whose size is not the size the machine's device tree gives it
// would show one drive with another's capacity (a scan's estimates and its
// map would not fit the drive named), so it is refused, with both figures.
std::optional<std::string> disagreesWithTree(const SimulatedMachine& machine, std::string_view name,
                                             std::uint64_t blocks, std::uint64_t blockSize)
{
    const auto* tree = machine.section("deviceTree");
    if (!tree || !tree->is_object()) return std::nullopt;
    const auto entries = tree->find("entries");
    if (entries == tree->end() || !entries->is_array()) return std::nullopt;
    std::optional<std::uint64_t> size;
    for (const auto& entry : *entries) {
        if ((size = treeSize(entry, name, 0))) break;
    }
    std::uint64_t bytes = 0;
    if (!size || (!__builtin_mul_overflow(blocks, blockSize, &bytes) && bytes == *size)) return std::nullopt;
    return fmt::format("{} blocks of {} bytes are {} bytes, but the device tree's {} is {} bytes", blocks, blockSize,
                       __builtin_mul_overflow(blocks, blockSize, &bytes) ? std::string("more than 2^64")
                                                                          : std::to_string(bytes),
                       name, *size);
}

} // namespace

SimulatedBlockDevices::SimulatedBlockDevices(std::shared_ptr<const SimulatedMachine> machine, Support::Clock& clock)
    : machine_(std::move(machine)), clock_(clock)
{
}

const nlohmann::json* SimulatedBlockDevices::entry(std::string_view name) const
{
    if (!machine_ || !DiskName::isPlain(name)) return nullptr;
    const auto* section = machine_->section("blockDevices");
    if (!section || !section->is_object()) return nullptr;
    const auto found = section->find(std::string(name));
    return found == section->end() ? nullptr : &*found;
}

Support::Result<std::unique_ptr<BlockDevice>, BlockDevices::OpenFailure>
SimulatedBlockDevices::open(std::string_view name) const
{
    if (!DiskName::isPlain(name)) {
        return Support::failure(OpenFailure{fmt::format("\"{}\" is not a disk name", name)});
    }
    const auto* json = entry(name);
    if (!json) return Support::failure(OpenFailure{std::string(name) + " is not a disk of this machine"});
    if (readsFromFile(*json)) {
        auto fileDisk = fileDiskFrom(*json, machine_->origin());
        if (!fileDisk.ok()) return Support::failure(OpenFailure{std::string(name) + ": " + fileDisk.error()});
        // Read-only, with direct reads where the file system allows them;
        // anything but a regular file or a block device is refused.
        auto opened = HostBlockDevice::openPath(fileDisk->path);
        if (!opened.ok()) return Support::failure(OpenFailure{std::string(name) + ": " + opened.error().description});
        if (opened.value()->totalBlocks() == 0) {
            return Support::failure(OpenFailure{fmt::format("{}: {} holds no whole block of {} bytes", name,
                                                            fileDisk->path.string(), opened.value()->blockSize())});
        }
        if (const auto problem = disagreesWithTree(*machine_, name, opened.value()->totalBlocks(), opened.value()->blockSize())) {
            return Support::failure(OpenFailure{fmt::format("{}: {}: {}", name, fileDisk->path.string(), *problem)});
        }
        return std::unique_ptr<BlockDevice>(std::move(opened).value());
    }
    auto disk = SimulatedDisk::fromJson(*json);
    if (!disk.ok()) return Support::failure(OpenFailure{std::string(name) + ": " + disk.error()});
    if (const auto problem = disagreesWithTree(*machine_, name, disk->totalBlocks, disk->blockSize)) {
        return Support::failure(OpenFailure{std::string(name) + ": " + *problem});
    }
    return std::unique_ptr<BlockDevice>(
        std::make_unique<SimulatedBlockDevice>(std::move(disk).value(), clock_, std::string(name)));
}

std::optional<std::int64_t> SimulatedBlockDevices::maxReadBytes(std::string_view name) const
{
    const auto* json = entry(name);
    if (!json) return std::nullopt;
    if (readsFromFile(*json)) {
        const auto fileDisk = fileDiskFrom(*json, machine_->origin());
        if (!fileDisk.ok() || !fileDisk->maxReadBytes || *fileDisk->maxReadBytes < 1) return std::nullopt;
        return fileDisk->maxReadBytes;
    }
    const auto disk = SimulatedDisk::fromJson(*json);
    if (!disk.ok() || !disk->maxReadBytes || *disk->maxReadBytes < 1) return std::nullopt;
    return disk->maxReadBytes;
}

} // namespace Platform
