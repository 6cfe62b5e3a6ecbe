#pragma once

#include "Support/Locale.h"

#include <cstdint>
#include <optional>
#include <string>

namespace DriveKit {

// The link between the computer and a drive's controller, with a practical
// throughput ceiling. Link texts write the lane count as " ×4" (U+00D7).
struct LinkInfo {
    std::string current;                 // the link as it runs now: "PCIe 4.0 ×4", "USB 10 Gb/s"
    std::optional<std::string> capable;  // what the device advertises, when the link runs below it
    std::optional<std::string> supported; // what the device advertises, when it is at least the current link
    std::int64_t ceilingMBps = 0;        // practical ceiling in MB/s (millions of bytes per second)

    // A tunnel through Thunderbolt or USB4 that caps the PCIe link.
    enum class Tunnel { thunderbolt3, usb4, thunderbolt5, unknown };

    // One PCIe link state: the PCIe standard's 4-bit speed code (1 = 2.5 GT/s
    // … 5 = 32 GT/s) and the lane count.
    struct PCIeLink {
        int speedCode = 0;
        int width = 0;
    };

    // From the Link Status register (speed code in bits 0-3, width in bits 4-9)
    // and, when known, the Link Capabilities register.
    static std::optional<LinkInfo> pcie(std::int64_t status, std::optional<std::int64_t> capabilities,
                                        std::optional<Tunnel> tunnel);
    // From a speed code and width as a system reports them directly.
    static std::optional<LinkInfo> pcie(PCIeLink current, std::optional<PCIeLink> capabilities,
                                        std::optional<Tunnel> tunnel);
    static LinkInfo usb(std::int64_t bitsPerSecond, const Support::Locale& locale = Support::Locale::current());

    bool operator==(const LinkInfo&) const = default;
};

std::int64_t tunnelCeilingMBps(LinkInfo::Tunnel tunnel);
// 16 → Thunderbolt 3, 32 → USB4, 64 or more → Thunderbolt 5; anything else (and absent) → unknown.
LinkInfo::Tunnel tunnelFromThunderboltVersion(std::optional<std::int64_t> version);

} // namespace DriveKit
