/*
 * Gives each transport a fixed raw text, a way back from that text, and a label for the user. The
 * raw text doesn't depend on language, so it is the one to match against; the label is not meant
 * to be parsed back.
 */
#include "DriveKit/model/Transport.h"

#include "DriveKit/text/DriveKitText.h"

#include <array>

namespace DriveKit {

namespace {
// transportFromRawValue() searches only this list, so a transport left out of it would have a raw
// text that is not recognised.
constexpr std::array<Transport, 5> allTransports{Transport::internalNVMe, Transport::externalNVMe, Transport::usb,
                                                 Transport::sdCard, Transport::other};
}

std::string_view transportRawValue(Transport transport)
{
    switch (transport) {
    case Transport::internalNVMe: return "Internal NVMe";
    case Transport::externalNVMe: return "Thunderbolt/USB4 NVMe";
    case Transport::usb: return "USB";
    case Transport::sdCard: return "SD card";
    case Transport::other: return "Other";
    }
    return "Other";
}

std::optional<Transport> transportFromRawValue(std::string_view rawValue)
{
    for (const auto transport : allTransports) {
        if (transportRawValue(transport) == rawValue) return transport;
    }
    return std::nullopt;
}

std::string transportLabel(Transport transport)
{
    switch (transport) {
    // The two NVMe labels use their raw texts as lookup keys, so rewording a key here also means
    // changing it where the texts are kept.
    case Transport::internalNVMe: return text("Internal NVMe");
    case Transport::externalNVMe: return text("Thunderbolt/USB4 NVMe");
    case Transport::usb: return text("transport.usb");
    case Transport::sdCard: return text("transport.sdCard");
    case Transport::other: return text("transport.other");
    }
    return text("transport.other");
}

} // namespace DriveKit
