#include "DriveKit/usb/UASTransport.h"
#include "Platform/usbhost/USBDescriptors.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <span>

// A configuration descriptor as a device reports it (the claimed lengths are
// the device's, not to be trusted), and the usbfs descriptor file around it:
// the walk, the lookups the set-up makes and the UAS pipe map.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::span<const std::uint8_t> bytes(data, size);
    const auto configuration = Platform::USBConfigurationDescriptor::parse(bytes);
    if (configuration) {
        // Every descriptor takes at least 2 bytes: the walk cannot find more than the bytes hold.
        if (configuration->interfaces.size() * 9 > size) std::abort();
        for (const auto& interface : configuration->interfaces) {
            if (configuration->find(interface.number, interface.alternate) == nullptr) std::abort();
            const auto pipes = DriveKit::UASTransport::pipeMap(*configuration, interface.number, interface.alternate);
            (void)pipes;
            const auto own = Platform::USBInterfaceDescriptor::parse(Platform::interfaceDescriptorBytes(interface));
            if (!own || own->number != interface.number || own->protocol != interface.protocol) std::abort();
        }
    }
    for (const std::optional<std::uint8_t> value : {std::optional<std::uint8_t>{}, std::optional<std::uint8_t>{1}}) {
        const auto found = Platform::configurationInDescriptorFile(bytes, value);
        if (found && found->size() > size) std::abort();
        if (found) (void)Platform::USBConfigurationDescriptor::parse(*found);
    }
    return 0;
}
