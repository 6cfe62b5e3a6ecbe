#pragma once

#include "Platform/devicetree/DeviceTree.h"

#include <nlohmann/json_fwd.hpp>

namespace Platform {

class SimulatedMachine;

// The device tree of a simulated machine, read from the "deviceTree" section
// of its machine file (format in fixtures/machines/README.md). The section is
// checked once, when the backend is made; every snapshot is the same tree.
// A machine without the section has no devices.
class SimulatedDeviceTree final : public DeviceTree {
public:
    static Support::Result<SimulatedDeviceTree, std::string> fromMachine(const SimulatedMachine& machine);
    // The section's own JSON (the value of "deviceTree").
    static Support::Result<SimulatedDeviceTree, std::string> fromSection(const nlohmann::json& section);

    DeviceSnapshot snapshot() const override { return snapshot_; }

private:
    explicit SimulatedDeviceTree(DeviceSnapshot snapshot) : snapshot_(std::move(snapshot)) {}

    DeviceSnapshot snapshot_;
};

} // namespace Platform
