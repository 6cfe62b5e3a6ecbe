#pragma once

#include "Platform/usbhost/USBHost.h"

#include <memory>

namespace Platform {

class SimulatedUSBTarget;

// The device a simulated target hands out when it is opened: it, its
// interfaces, pipes and streams act on the target as a real device's act on
// the enclosure, and stop working when the target is gone.
std::shared_ptr<USBDevice> makeSimulatedUSBDevice(std::shared_ptr<SimulatedUSBTarget> target, USBHost::OpenOptions options);

} // namespace Platform
