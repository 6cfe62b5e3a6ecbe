#pragma once

#include "DriveKit/smart/ata/ATAAttribute.h"

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string_view>
#include <vector>

namespace DriveKit {

// The vendor family of an ATA SSD: which attributes mean life, spare and data
// written (and in which unit), which to ignore, and how many pending sectors
// are only noise.
struct ATAFamily {
    enum class Kind {
        generic,
        hardDrive,
        marvellSanDisk,
        phison,
        siliconMotion,
        crucial,
        kingston,
        intel,
        lexar,
        toshibaOCZ,
        jmicron,
    };

    // The attribute that counts data written, and the bytes one raw count stands for.
    struct Written {
        std::uint8_t id = 0;
        std::uint64_t unit = 0;
        bool operator==(const Written&) const = default;
    };

    Kind kind = Kind::generic;
    std::vector<std::uint8_t> life;         // normalized value = life left (percent), in order of preference
    bool eraseCounts = false;               // life may also come from ids 167 (average) and 168 (rated maximum)
    std::optional<Written> written;         // absent: the unit is guessed from wear
    std::vector<std::uint8_t> averageErase; // ids holding the average erase count, for that guess
    std::vector<std::uint8_t> spare;        // normalized value = spare left (percent), in order of preference
    std::set<std::uint8_t> ignored;         // ids that mean something else here; dropped before any reading
    std::uint64_t pendingNoise = 0;         // pending-sector counts up to this are normal

    // The family of a drive from its model, firmware, reported attributes (before
    // any family's ignored set applies) and solid-state flag; first match wins.
    static ATAFamily detect(std::string_view model, std::optional<std::string_view> firmware,
                            const std::map<std::uint8_t, ATAAttribute>& attributes, std::optional<bool> isSSD);
    // The preset family of a kind.
    static const ATAFamily& preset(Kind kind);

    bool operator==(const ATAFamily&) const = default;
};

// The kind's case name ("marvellSanDisk").
std::string_view ataFamilyKindRawValue(ATAFamily::Kind kind);
// The kind whose case name is exactly the text; nothing for any other text.
std::optional<ATAFamily::Kind> ataFamilyKindFromRawValue(std::string_view rawValue);

} // namespace DriveKit
