#pragma once

#include "DriveKit/smart/ata/ATAAttribute.h"

#include <cstdint>
#include <optional>
#include <set>

namespace DriveKit {

// An attribute's raw value as the health rules read it. Drives pack more than
// one figure into the 48 bits: a counter in its low bytes with vendor data
// above it, a temperature with the lowest and highest seen beside it. Shown
// whole, such a value disagrees with what the rules made of it (a drive with
// 66 reallocated sectors showing 4,294,967,362); read through this, every
// figure shown beside the rules' own agrees with them. An attribute no rule
// reads is its whole value.
struct ATARawReading {
    enum class Kind { count, temperature, whole };

    Kind kind = Kind::whole;
    std::uint64_t count = 0;     // count: the bits the rules count; whole: all 48 bits
    int temperatureC = 0;        // temperature: the lowest raw byte, degrees Celsius
    std::optional<int> lowestC;  // temperature: the lowest seen, where the drive packs it beside the current one
    std::optional<int> highestC; // temperature: the highest seen, likewise

    // How the rules read the attribute. `ignored` are the ids the drive's
    // family gives another meaning: no rule reads those.
    static ATARawReading of(const ATAAttribute& attribute, const std::set<std::uint8_t>& ignored);

    // The counter in the bits the rules count for its id ("5 Reallocated
    // Sectors": the low 16); the whole value for an id they count no part of.
    static std::uint64_t counted(const ATAAttribute& attribute);

    bool operator==(const ATARawReading&) const = default;
};

} // namespace DriveKit
