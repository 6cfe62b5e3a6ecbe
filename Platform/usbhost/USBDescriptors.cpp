/*
 * Turns raw USB descriptor bytes into records and back. The single-descriptor parsers share one
 * header check, which makes their fixed offsets readable, and report failures as text. The
 * configuration parser walks a whole block, calls the others on each piece and hangs endpoints
 * under interfaces and pipe IDs under endpoints by order of appearance.
 * `configurationInDescriptorFile` cuts one such block out of a longer file, ready for that walk.
 */
#include "Platform/usbhost/USBDescriptors.h"

#include <fmt/format.h>

namespace Platform {

namespace {

// Checks a descriptor's own header: its bLength lies between `minimum` and
// the bytes given, and its type is the expected one.
std::optional<std::string> descriptorProblem(std::span<const std::uint8_t> bytes, std::uint8_t type,
                                             std::size_t minimum, const char* name)
{
    // The order matters: two bytes must exist before length and type are read. Once all four tests
    // pass, the first `minimum` bytes are present. A longer bLength is fine, so an endpoint
    // descriptor of 9 bytes passes a minimum of 7.
    if (bytes.size() < 2) return fmt::format("{} descriptor of {} bytes", name, bytes.size());
    const std::size_t length = bytes[0];
    if (bytes[1] != type) return fmt::format("a descriptor of type 0x{:02X} where the {} descriptor belongs", bytes[1], name);
    if (length < minimum) return fmt::format("{} descriptor of {} bytes, shorter than {}", name, length, minimum);
    if (length > bytes.size()) return fmt::format("{} descriptor claims {} bytes of {}", name, length, bytes.size());
    return std::nullopt;
}

// The caller must have checked that `offset + 1` lies inside the bytes. Bytes 0x00, 0x02 give
// 0x0200, or 512.
std::uint16_t littleEndian16(std::span<const std::uint8_t> bytes, std::size_t offset)
{
    return static_cast<std::uint16_t>(bytes[offset] | (bytes[offset + 1] << 8));
}

} // namespace

Support::Result<USBPipeUsageDescriptor, std::string> USBPipeUsageDescriptor::parse(std::span<const std::uint8_t> bytes)
{
    if (auto problem = descriptorProblem(bytes, USBDescriptorType::pipeUsage, 4, "pipe usage")) {
        return Support::failure(std::move(*problem));
    }
    return USBPipeUsageDescriptor{bytes[2]};
}

// Leaves `pipeIDs` empty; they come from later descriptors, which only the configuration walk
// sees.
Support::Result<USBEndpointDescriptor, std::string> USBEndpointDescriptor::parse(std::span<const std::uint8_t> bytes)
{
    if (auto problem = descriptorProblem(bytes, USBDescriptorType::endpoint, 7, "endpoint")) {
        return Support::failure(std::move(*problem));
    }
    USBEndpointDescriptor endpoint;
    endpoint.address = bytes[2];
    endpoint.attributes = bytes[3];
    endpoint.maxPacketSize = littleEndian16(bytes, 4);
    return endpoint;
}

// `endpointCount` is the number the device states. `endpoints` stays empty here, and nothing
// compares the two.
Support::Result<USBInterfaceDescriptor, std::string> USBInterfaceDescriptor::parse(std::span<const std::uint8_t> bytes)
{
    if (auto problem = descriptorProblem(bytes, USBDescriptorType::interface, 9, "interface")) {
        return Support::failure(std::move(*problem));
    }
    USBInterfaceDescriptor interface;
    interface.number = bytes[2];
    interface.alternate = bytes[3];
    interface.endpointCount = bytes[4];
    interface.interfaceClass = bytes[5];
    interface.subclass = bytes[6];
    interface.protocol = bytes[7];
    return interface;
}

Support::Result<USBConfigurationDescriptor, std::string>
USBConfigurationDescriptor::parse(std::span<const std::uint8_t> bytes)
{
    if (auto problem = descriptorProblem(bytes, USBDescriptorType::configuration, 9, "configuration")) {
        return Support::failure(std::move(*problem));
    }
    USBConfigurationDescriptor configuration;
    configuration.totalLength = littleEndian16(bytes, 2);
    configuration.interfaceCount = bytes[4];
    configuration.value = bytes[5];
    // A total below the descriptor's own length would end the walk inside its first step.
    if (configuration.totalLength < bytes[0]) {
        return Support::failure(fmt::format("wTotalLength {} is shorter than the configuration descriptor",
                                            configuration.totalLength));
    }
    // Only what was read and what the device counts as its configuration.
    const std::size_t end = std::min<std::size_t>(configuration.totalLength, bytes.size());

    // These point at the newest interface and endpoint, the ones later descriptors belong to. They
    // point into vectors that may move their elements as they grow, so each is set again right
    // after its `push_back`.
    USBInterfaceDescriptor* interface = nullptr;
    USBEndpointDescriptor* endpoint = nullptr;
    std::size_t offset = 0;
    while (offset < end) {
        const std::size_t left = end - offset;
        if (left < 2) return Support::failure(fmt::format("a truncated descriptor at byte {}", offset));
        const std::size_t length = bytes[offset];
        // Besides covering the type byte, this keeps the walk moving: a length of 0 would hold
        // `offset` in place for ever.
        if (length < 2) return Support::failure(fmt::format("a descriptor of length {} at byte {}", length, offset));
        if (length > left) {
            return Support::failure(
                fmt::format("the descriptor at byte {} claims {} bytes, {} are left", offset, length, left));
        }
        const auto descriptor = bytes.subspan(offset, length);
        const std::uint8_t type = descriptor[1];
        if (offset == 0) {
            // The configuration descriptor itself, read above.
        } else if (type == USBDescriptorType::interface) {
            auto parsed = USBInterfaceDescriptor::parse(descriptor);
            if (!parsed.ok()) return Support::failure(fmt::format("at byte {}: {}", offset, parsed.error()));
            configuration.interfaces.push_back(std::move(parsed).value());
            interface = &configuration.interfaces.back();
            // Without this, a pipe usage descriptor ahead of the new interface's first endpoint
            // would be credited to the previous interface.
            endpoint = nullptr;
        } else if (type == USBDescriptorType::endpoint) {
            auto parsed = USBEndpointDescriptor::parse(descriptor);
            if (!parsed.ok()) return Support::failure(fmt::format("at byte {}: {}", offset, parsed.error()));
            // An endpoint ahead of any interface is still checked for form, then dropped.
            if (interface) {
                interface->endpoints.push_back(std::move(parsed).value());
                endpoint = &interface->endpoints.back();
            }
        } else if (type == USBDescriptorType::pipeUsage) {
            auto parsed = USBPipeUsageDescriptor::parse(descriptor);
            if (!parsed.ok()) return Support::failure(fmt::format("at byte {}: {}", offset, parsed.error()));
            // Other descriptors leave `endpoint` as it is, so the sequence endpoint, SuperSpeed
            // companion, pipe usage still attaches the ID to that endpoint.
            if (endpoint) endpoint->pipeIDs.push_back(parsed->pipeID);
        }
        // Any other descriptor (companions, class descriptors, associations) is stepped over.
        offset += length;
    }
    return configuration;
}

// The pointer leads into `interfaces`, so it holds only while this configuration lives and that
// vector is unchanged. With duplicates the first one wins.
const USBInterfaceDescriptor* USBConfigurationDescriptor::find(std::uint8_t interfaceNumber, std::uint8_t alternate) const
{
    for (const auto& interface : interfaces) {
        if (interface.number == interfaceNumber && interface.alternate == alternate) return &interface;
    }
    return nullptr;
}

// The reverse of `USBInterfaceDescriptor::parse`, in the same byte order. The endpoints themselves
// are not written, though their stated count is.
std::vector<std::uint8_t> interfaceDescriptorBytes(const USBInterfaceDescriptor& interface)
{
    return {9,
            USBDescriptorType::interface,
            interface.number,
            interface.alternate,
            interface.endpointCount,
            interface.interfaceClass,
            interface.subclass,
            interface.protocol,
            0};
}

std::optional<std::vector<std::uint8_t>> configurationInDescriptorFile(std::span<const std::uint8_t> file,
                                                                       std::optional<std::uint8_t> value)
{
    constexpr std::size_t deviceDescriptorBytes = 18;
    std::size_t offset = deviceDescriptorBytes;
    // The first test keeps the unsigned subtraction from wrapping. Nine bytes are needed because a
    // header's type, total length and value are read before anything else is known.
    while (offset < file.size() && file.size() - offset >= 9) {
        const auto header = file.subspan(offset);
        if (header[1] != USBDescriptorType::configuration) return std::nullopt;
        const std::size_t total = littleEndian16(header, 2);
        // A total under 9 cannot hold the header itself, and 0 would stop the loop from advancing.
        if (total < 9) return std::nullopt;
        // Capped at what is left, so a cut-off configuration is returned short or, if its value
        // does not match, takes `offset` to the end of the file and ends the search. With totals
        // of 32 and 44, the second configuration starts at 18 + 32 = 50.
        const std::size_t length = std::min(total, header.size());
        if (!value || header[5] == *value) return std::vector<std::uint8_t>(header.begin(), header.begin() + static_cast<std::ptrdiff_t>(length));
        offset += length;
    }
    return std::nullopt;
}

} // namespace Platform
