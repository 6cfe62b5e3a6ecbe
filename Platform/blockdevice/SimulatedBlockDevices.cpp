#include "Platform/blockdevice/SimulatedBlockDevices.h"

#include "Platform/DiskName.h"
#include "Platform/blockdevice/SimulatedBlockDevice.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

namespace Platform {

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
    auto disk = SimulatedDisk::fromJson(*json);
    if (!disk.ok()) return Support::failure(OpenFailure{std::string(name) + ": " + disk.error()});
    return std::unique_ptr<BlockDevice>(
        std::make_unique<SimulatedBlockDevice>(std::move(disk).value(), clock_, std::string(name)));
}

std::optional<std::int64_t> SimulatedBlockDevices::maxReadBytes(std::string_view name) const
{
    const auto* json = entry(name);
    if (!json) return std::nullopt;
    const auto disk = SimulatedDisk::fromJson(*json);
    if (!disk.ok() || !disk->maxReadBytes || *disk->maxReadBytes < 1) return std::nullopt;
    return disk->maxReadBytes;
}

} // namespace Platform
