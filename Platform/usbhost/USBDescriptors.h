#pragma once

#include "Support/Result.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

// The standard USB descriptors a mass-storage set-up reads (USB 2.0 chapter 9,
// USB 3.x chapter 9) and the Pipe Usage descriptor of USB Attached SCSI. Each
// record is read by one parse function from the descriptor's own bytes; every
// field is read only when the descriptor's own length covers it.
namespace Platform {

namespace USBDescriptorType {
inline constexpr std::uint8_t configuration = 0x02;
inline constexpr std::uint8_t interface = 0x04;
inline constexpr std::uint8_t endpoint = 0x05;
inline constexpr std::uint8_t pipeUsage = 0x24;           // UAS class-specific
inline constexpr std::uint8_t superSpeedCompanion = 0x30; // SuperSpeed endpoint companion
} // namespace USBDescriptorType

namespace USBTransferType {
inline constexpr std::uint8_t control = 0, isochronous = 1, bulk = 2, interrupt = 3;
} // namespace USBTransferType

// UAS Pipe Usage descriptor, 4 bytes: the role of the endpoint before it.
struct USBPipeUsageDescriptor {
    std::uint8_t pipeID = 0; // bPipeID, byte 2: 1 command, 2 status, 3 data-in, 4 data-out

    static Support::Result<USBPipeUsageDescriptor, std::string> parse(std::span<const std::uint8_t> bytes);
};

// Endpoint descriptor, 7 bytes.
struct USBEndpointDescriptor {
    std::uint8_t address = 0;        // bEndpointAddress, byte 2: bit 7 set for IN
    std::uint8_t attributes = 0;     // bmAttributes, byte 3: transfer type in bits 0-1
    std::uint16_t maxPacketSize = 0; // wMaxPacketSize, bytes 4-5, little-endian
    // bPipeID of each Pipe Usage descriptor that follows this endpoint (after
    // its SuperSpeed companion, if any) before the next endpoint or interface.
    std::vector<std::uint8_t> pipeIDs;

    static Support::Result<USBEndpointDescriptor, std::string> parse(std::span<const std::uint8_t> bytes);

    bool isIn() const { return (address & 0x80) != 0; }
    std::uint8_t transferType() const { return attributes & 0x03; }

    bool operator==(const USBEndpointDescriptor&) const = default;
};

// Interface descriptor, 9 bytes: one alternate setting of one interface.
struct USBInterfaceDescriptor {
    std::uint8_t number = 0;         // bInterfaceNumber, byte 2
    std::uint8_t alternate = 0;      // bAlternateSetting, byte 3
    std::uint8_t endpointCount = 0;  // bNumEndpoints, byte 4
    std::uint8_t interfaceClass = 0; // bInterfaceClass, byte 5 (8 = mass storage)
    std::uint8_t subclass = 0;       // bInterfaceSubClass, byte 6
    std::uint8_t protocol = 0;       // bInterfaceProtocol, byte 7 (0x50 Bulk-Only, 0x62 UAS)
    // The endpoint descriptors that follow it in the configuration, in order.
    std::vector<USBEndpointDescriptor> endpoints;

    static Support::Result<USBInterfaceDescriptor, std::string> parse(std::span<const std::uint8_t> bytes);

    bool operator==(const USBInterfaceDescriptor&) const = default;
};

// Configuration descriptor, 9 bytes, followed by its interfaces, endpoints and
// class descriptors, wTotalLength bytes in all.
struct USBConfigurationDescriptor {
    std::uint16_t totalLength = 0;   // wTotalLength, bytes 2-3, little-endian
    std::uint8_t interfaceCount = 0; // bNumInterfaces, byte 4
    std::uint8_t value = 0;          // bConfigurationValue, byte 5
    // Every interface descriptor (each alternate setting is one), in order.
    std::vector<USBInterfaceDescriptor> interfaces;

    // Walks the descriptors from the start, bounded by the bytes given and by
    // wTotalLength, each step by the descriptor's own bLength. A bLength below
    // 2, one that runs past the bytes, a truncated tail, or a known descriptor
    // too short for its fields ends the walk with an error naming the place.
    static Support::Result<USBConfigurationDescriptor, std::string> parse(std::span<const std::uint8_t> bytes);

    // The interface descriptor of one alternate setting, or nothing.
    const USBInterfaceDescriptor* find(std::uint8_t interfaceNumber, std::uint8_t alternate) const;
};

// The 9 bytes of an interface descriptor (iInterface 0), as a backend hands
// an open interface's own descriptor over.
std::vector<std::uint8_t> interfaceDescriptorBytes(const USBInterfaceDescriptor& interface);

// One configuration's raw descriptor out of the layout usbfs device nodes and
// sysfs "descriptors" files give: the 18-byte device descriptor, then each
// configuration's wTotalLength bytes in turn. The configuration whose
// bConfigurationValue is `value`, or the first one without a value; nothing
// when there is none. A configuration cut short by the end of the bytes is
// given as far as it goes (its walk then stops there).
std::optional<std::vector<std::uint8_t>> configurationInDescriptorFile(std::span<const std::uint8_t> file,
                                                                       std::optional<std::uint8_t> value);

} // namespace Platform
