#pragma once

#include "Platform/devicetree/HostDeviceTree.h"
#include "TestSupport/TestSupport.h"

#include <optional>
#include <string>

namespace TestSupport {

// The Linux workstation of fixtures/sysfs as the host's device tree reads it,
// its current directory where the test puts it. What lies where comes from
// the fixture's mount table alone: this machine's own devices are not the
// fixture's. For test programs that link Platform.
inline Platform::HostDeviceTree::Roots workstationRoots(std::optional<std::string> currentDirectory)
{
    const auto root = fixturePath("sysfs/workstation");
    Platform::HostDeviceTree::Roots roots;
    roots.sys = root / "sys";
    roots.mountInfo = root / "proc/self/mountinfo";
    roots.swaps = root / "proc/swaps";
    roots.udevData = root / "run/udev/data";
    roots.currentDirectory = std::move(currentDirectory);
    roots.deviceOf = nullptr;
    return roots;
}

} // namespace TestSupport
