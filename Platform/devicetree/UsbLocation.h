#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace Platform {

// Where a USB device sits: its bus and the port numbers from the root hub
// down. The location id made from them stays the same while the device stays
// in the same port, across re-plugging and restarts, and differs between any
// two ports; the USB hand-over finds the device again by it (libusb gives the
// same bus and port numbers).
struct UsbLocation {
    int bus = 0;
    std::vector<int> ports;

    // A device's sysfs name: "2-1.4.3" is bus 2, ports 1, 4, 3. Root hubs
    // ("usb2") and interfaces ("2-1:1.0") are not devices and give nothing.
    static std::optional<UsbLocation> fromDeviceName(std::string_view name);

    // The bus in bits 48–55 and up to six ports, one byte each, from bits 40–47
    // (the port on the root hub) down: 2-1.4.3 → 0x0002'0104'0300'0000. 0 when
    // the bus or a port is outside 1–255, or the path is deeper than six ports
    // (USB allows five hubs between a device and its root port).
    std::int64_t locationID() const;
};

} // namespace Platform
