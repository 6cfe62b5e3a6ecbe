#pragma once

#include "Platform/Machine.h"

#include <cstdint>
#include <filesystem>
#include <memory>

namespace Platform {

// Whether this user may take a USB device over for a hand-over (a health
// check or a surface scan through the application's own pipes): on Linux,
// whether the process may open the device's usbfs node
// (/dev/bus/usb/<bus>/<device>) for reading and writing, which Pelloran's
// udev rule (tools/install-usb-rule) grants the user at the seat for
// mass-storage devices; on a simulated machine, every device. Asked afresh
// on every call.
class USBDeviceAccess {
public:
    virtual ~USBDeviceAccess() = default;

    // The device at that location (UsbLocation::locationID) is attached and may be opened.
    virtual bool mayOpen(std::int64_t locationID) const = 0;

    static std::shared_ptr<const USBDeviceAccess> forMachine(const Machine& machine);
};

// This computer's devices: found by location under `devices`
// (/sys/bus/usb/devices), their node under `nodes` (/dev/bus/usb) named by
// their bus and device numbers, and the node's permissions asked of the
// kernel for this process's real user and groups.
class HostUSBDeviceAccess final : public USBDeviceAccess {
public:
    explicit HostUSBDeviceAccess(std::filesystem::path devices = "/sys/bus/usb/devices",
                                 std::filesystem::path nodes = "/dev/bus/usb");

    bool mayOpen(std::int64_t locationID) const override;

    // The usbfs node of the device at that location; nothing when no attached
    // device is there or its numbers cannot be read.
    std::optional<std::filesystem::path> nodeOf(std::int64_t locationID) const;

private:
    std::filesystem::path devices_;
    std::filesystem::path nodes_;
};

} // namespace Platform
