/*
 * Converts between packed location ids and the devices they name, and searches a device's
 * configuration for mass storage. Packing is left to UsbLocation while unpacking is done here by
 * shifts, so the two layouts must stay in step. The functions keep no state between calls.
 */
#include "Platform/usbhost/HostUSBLocations.h"

#include "Platform/devicetree/UsbLocation.h"

#include <array>

namespace Platform::HostUSBLocations {

std::optional<std::string> sysfsDeviceName(std::int64_t locationID)
{
    const int bus = static_cast<int>((locationID >> 48) & 0xFF);
    // A negative id also fails here, since its top byte is not zero.
    if (bus == 0 || (locationID >> 56) != 0) return std::nullopt;
    std::string name = std::to_string(bus);
    bool ended = false;
    int ports = 0;
    // Ports run from the highest byte down: 0x0002010403000000 is bus 2, ports 1, 4, 3, so
    // "2-1.4.3".
    for (int shift = 40; shift >= 0; shift -= 8) {
        const int port = static_cast<int>((locationID >> shift) & 0xFF);
        if (port == 0) {
            ended = true;
            continue;
        }
        if (ended) return std::nullopt; // a port after the path ended
        name += ports == 0 ? "-" : ".";
        name += std::to_string(port);
        ++ports;
    }
    if (ports == 0) return std::nullopt;
    return name;
}

std::int64_t locationOf(libusb_device* device)
{
    std::array<std::uint8_t, 8> ports{};
    const int count = libusb_get_port_numbers(device, ports.data(), static_cast<int>(ports.size()));
    if (count <= 0) return 0; // a root hub
    UsbLocation location;
    location.bus = libusb_get_bus_number(device);
    for (int i = 0; i < count; ++i) location.ports.push_back(ports[static_cast<std::size_t>(i)]);
    return location.locationID();
}

bool hasMassStorageInterface(libusb_device* device)
{
    libusb_config_descriptor* configuration = nullptr;
    // An unconfigured device has no active descriptor, so its first configuration stands in.
    if (libusb_get_active_config_descriptor(device, &configuration) != LIBUSB_SUCCESS &&
        libusb_get_config_descriptor(device, 0, &configuration) != LIBUSB_SUCCESS) {
        return false;
    }
    bool found = false;
    for (int i = 0; i < configuration->bNumInterfaces && !found; ++i) {
        const auto& interface = configuration->interface[i];
        for (int a = 0; a < interface.num_altsetting && !found; ++a) {
            found = interface.altsetting[a].bInterfaceClass == 8;
        }
    }
    // The loops stop through `found` rather than returning, so the descriptor is freed on both
    // outcomes.
    libusb_free_config_descriptor(configuration);
    return found;
}

} // namespace Platform::HostUSBLocations
