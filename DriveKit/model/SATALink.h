#pragma once

#include "Support/Locale.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace DriveKit {

// The SATA generations an ATA drive supports and has negotiated, from IDENTIFY
// DEVICE words 76 (Serial ATA capabilities) and 77 (additional capabilities).
struct SATALink {
    enum class Speed { gen1 = 1, gen2 = 2, gen3 = 3 };

    std::optional<Speed> current;   // the negotiated generation
    std::optional<Speed> supported; // the highest generation the drive supports

    static std::optional<SATALink> fromWords(std::uint16_t word76, std::uint16_t word77);
    // From a whole IDENTIFY DEVICE page; fewer than 512 bytes give nothing.
    static std::optional<SATALink> fromIdentify(std::span<const std::uint8_t> identify);

    bool operator==(const SATALink&) const = default;
};

std::optional<SATALink::Speed> sataSpeedFromRawValue(int rawValue);
// "SATA 1.5 Gb/s", "SATA 3 Gb/s", "SATA 6 Gb/s" with the locale's digits.
std::string sataSpeedName(SATALink::Speed speed, const Support::Locale& locale = Support::Locale::current());

} // namespace DriveKit
