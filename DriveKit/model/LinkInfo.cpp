/*
 * Turns raw link figures into display texts and a practical ceiling in MB/s. The PCIe path takes
 * either register values, which are first split into speed code and width, or those two figures
 * directly; both end in the same function, which looks up the generation, compares the link with
 * the device's capability and applies a tunnel's limit. The USB path works from a bit rate alone.
 * An unusable PCIe state gives nothing, while USB gives a result for every rate.
 */
#include "DriveKit/model/LinkInfo.h"

#include "DriveKit/text/LocalFormat.h"
#include "Support/Numbers.h"
#include "Support/TextDirection.h"

#include <algorithm>
#include <array>

namespace DriveKit {

namespace {

struct Generation {
    int code;
    const char* label;
    std::int64_t megabytesPerLane;
};

constexpr std::array<Generation, 5> generations{{
    {1, "1.0", 250},
    {2, "2.0", 500},
    {3, "3.0", 985},
    {4, "4.0", 1969},
    {5, "5.0", 3938},
}};

const Generation* generation(int code)
{
    for (const auto& entry : generations) {
        if (entry.code == code) return &entry;
    }
    return nullptr;
}

std::string pcieText(const Generation& generation, int width)
{
    return std::string("PCIe ") + generation.label + " \u00D7" + std::to_string(width);
}

// Masks away the register's other bits: 0x1043 gives speed code 3 and width 4.
LinkInfo::PCIeLink decode(std::int64_t reg)
{
    return {static_cast<int>(reg & 0xF), static_cast<int>((reg >> 4) & 0x3F)};
}

} // namespace

std::int64_t tunnelCeilingMBps(LinkInfo::Tunnel tunnel)
{
    switch (tunnel) {
    case LinkInfo::Tunnel::thunderbolt3: return 2800;
    case LinkInfo::Tunnel::usb4: return 3800;
    case LinkInfo::Tunnel::thunderbolt5: return 6000;
    case LinkInfo::Tunnel::unknown: return 3800;
    }
    return 3800;
}

LinkInfo::Tunnel tunnelFromThunderboltVersion(std::optional<std::int64_t> version)
{
    if (!version) return LinkInfo::Tunnel::unknown;
    if (*version == 16) return LinkInfo::Tunnel::thunderbolt3;
    if (*version == 32) return LinkInfo::Tunnel::usb4;
    if (*version >= 64) return LinkInfo::Tunnel::thunderbolt5;
    return LinkInfo::Tunnel::unknown;
}

std::optional<LinkInfo> LinkInfo::pcie(std::int64_t status, std::optional<std::int64_t> capabilities,
                                       std::optional<Tunnel> tunnel)
{
    std::optional<PCIeLink> capable;
    if (capabilities) capable = decode(*capabilities);
    return pcie(decode(status), capable, tunnel);
}

std::optional<LinkInfo> LinkInfo::pcie(PCIeLink current, std::optional<PCIeLink> capabilities,
                                       std::optional<Tunnel> tunnel)
{
    const auto* now = generation(current.speedCode);
    // The width limit matches the six-bit register field, and also holds callers that pass a width
    // directly.
    if (!now || current.width <= 0 || current.width > 63) return std::nullopt;
    LinkInfo info;
    info.current = pcieText(*now, current.width);
    if (capabilities) {
        const auto* most = generation(capabilities->speedCode);
        // Unusable capabilities are ignored rather than failing the call, so the current link is
        // still reported.
        if (most && capabilities->width > 0 && capabilities->width <= 63) {
            const std::string text = pcieText(*most, capabilities->width);
            // The two tests are not opposites. Equal links set only `supported`; 3.0 ×4 on a 4.0
            // ×4 device sets both; 4.0 ×2 against 3.0 ×4 sets only `capable`, since neither side
            // is at least the other in both speed and width.
            const bool runsAtLeastCapability = current.speedCode >= capabilities->speedCode && current.width >= capabilities->width;
            const bool capabilityAtLeastCurrent = capabilities->speedCode >= current.speedCode && capabilities->width >= current.width;
            if (!runsAtLeastCapability) info.capable = text;
            if (capabilityAtLeastCurrent) info.supported = text;
        }
    }
    // 95 % of the raw lane rate, in integers so the truncation is exact.
    const std::int64_t raw = now->megabytesPerLane * current.width * 95 / 100;
    // PCIe 4.0 ×4 gives 1969 × 4 × 95 / 100 = 7482, which a usb4 tunnel cuts to 3800. An unknown
    // tunnel still caps; only an absent one leaves the raw figure.
    info.ceilingMBps = tunnel ? std::min(raw, tunnelCeilingMBps(*tunnel)) : raw;
    return info;
}

LinkInfo LinkInfo::usb(std::int64_t bitsPerSecond, const Support::Locale& locale)
{
    const std::int64_t bits = std::max<std::int64_t>(bitsPerSecond, 0);
    std::string number;
    if (bits >= 1'000'000'000) {
        const bool whole = bits % 1'000'000'000 == 0;
        number = Support::TextDirection::figureWithUnit(LocalFormat::decimal(static_cast<double>(bits) / 1e9, whole ? 0 : 1, locale),
                                                        "Gb/s", locale);
    } else {
        number = Support::TextDirection::figureWithUnit(LocalFormat::decimal(static_cast<double>(bits) / 1e6, 0, locale), "Mb/s",
                                                        locale);
    }
    LinkInfo info;
    info.current = "USB " + number;
    // Gb/s × 1000 × 0.125 × f with f = 0.72 up to 5 Gb/s and 0.8 above, as
    // bits × f ÷ 8,000,000 in integers; capped at 2000 MB/s.
    const std::int64_t percent = bits <= 5'000'000'000 ? 72 : 80;
    // The product can exceed 64 bits for very large rates, hence the wider type. 10 Gb/s gives
    // 1000, 5 Gb/s gives 450, and 40 Gb/s would give 4000 before the cap.
    const auto ceiling = static_cast<Support::Numbers::Int128>(bits) * percent / 800'000'000;
    info.ceilingMBps = static_cast<std::int64_t>(std::min<Support::Numbers::Int128>(ceiling, 2000));
    return info;
}

} // namespace DriveKit
