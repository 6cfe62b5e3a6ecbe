#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace DriveKit {

// One row of an ATA drive's SMART attribute table.
struct ATAAttribute {
    std::uint8_t id = 0;        // attribute id, never 0 in a parsed list
    std::uint16_t flags = 0;    // status flags; bit 0 = pre-failure attribute
    std::uint8_t value = 0;     // normalized current value
    std::uint8_t worst = 0;     // worst normalized value seen
    std::uint8_t threshold = 0; // failure threshold; 0 when the thresholds page is missing or lacks the id
    std::uint64_t raw = 0;      // raw counter, 48 bits used

    // Bytes of both pages that hold the 30 slots: 2 bytes of revision, then 30 × 12.
    static constexpr std::size_t tableBytes = 2 + 30 * 12;

    // The attributes of a SMART READ DATA page in slot order, with thresholds from
    // a SMART READ ATTRIBUTE THRESHOLDS page when one of full length is given.
    // A data page shorter than the table gives an empty list; nothing past the
    // table is ever read.
    static std::vector<ATAAttribute> parse(std::span<const std::uint8_t> data,
                                           std::optional<std::span<const std::uint8_t>> thresholds);

    bool isPrefailure() const { return (flags & 0x1) != 0; }
    // At or below a threshold of 1 to 253 (0 means none; 254 and 255 never fail).
    bool isFailingNow() const { return threshold >= 1 && threshold <= 253 && value <= threshold; }
    std::uint64_t rawLow() const { return raw & 0xFFFF'FFFFu; }
    // The English name ("Temperature"), or "Attribute 230" for an id outside the table.
    std::string name() const;

    bool operator==(const ATAAttribute&) const = default;
};

} // namespace DriveKit
