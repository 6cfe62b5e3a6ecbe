#pragma once

#include "Platform/SimulatedMachine.h"
#include "Platform/blockdevice/BlockDevices.h"
#include "Support/Clock.h"

#include <memory>

namespace Platform {

// The disks of a simulated machine's "blockDevices" section, each opened as a
// fresh `SimulatedBlockDevice` timed by the given clock.
class SimulatedBlockDevices final : public BlockDevices {
public:
    SimulatedBlockDevices(std::shared_ptr<const SimulatedMachine> machine, Support::Clock& clock);

    Support::Result<std::unique_ptr<BlockDevice>, OpenFailure> open(std::string_view name) const override;
    std::optional<std::int64_t> maxReadBytes(std::string_view name) const override;

private:
    const nlohmann::json* entry(std::string_view name) const;

    std::shared_ptr<const SimulatedMachine> machine_;
    Support::Clock& clock_;
};

} // namespace Platform
