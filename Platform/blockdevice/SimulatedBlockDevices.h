#pragma once

#include "Platform/SimulatedMachine.h"
#include "Platform/blockdevice/BlockDevices.h"
#include "Support/Clock.h"

#include <filesystem>
#include <memory>
#include <optional>

namespace Platform {

// The disks of a simulated machine's "blockDevices" section, each opened as a
// fresh `SimulatedBlockDevice` timed by the given clock; a disk that names a
// "file" is that file (or block device) of this computer instead, opened
// read-only as `HostBlockDevice::openPath` opens it, so a simulated drive can
// be read at a real disk's speed.
class SimulatedBlockDevices final : public BlockDevices {
public:
    // A disk entry that names a file: where it is (a relative path is taken
    // from the machine file's folder) and the system's read limit on it.
    struct FileDisk {
        std::filesystem::path path;
        std::optional<std::int64_t> maxReadBytes;
    };

    SimulatedBlockDevices(std::shared_ptr<const SimulatedMachine> machine, Support::Clock& clock);

    Support::Result<std::unique_ptr<BlockDevice>, OpenFailure> open(std::string_view name) const override;
    std::optional<std::int64_t> maxReadBytes(std::string_view name) const override;

private:
    const nlohmann::json* entry(std::string_view name) const;

    std::shared_ptr<const SimulatedMachine> machine_;
    Support::Clock& clock_;
};

} // namespace Platform
