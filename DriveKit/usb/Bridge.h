#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace DriveKit {

// A USB enclosure's bridge chip, named from the enclosure's USB ids.
struct Bridge {
    enum class Kind { sata, nvme, unknown };

    std::string vendor; // the maker, or "0x%04X" of the vendor id when unknown
    std::string chip;   // the chip, or "0x%04X" of the product id when unknown
    Kind kind = Kind::unknown;

    // Always gives a bridge: a known chip, a known maker with an unknown chip, or neither.
    static Bridge identify(std::int64_t vendorID, std::int64_t productID);

    std::optional<std::string> maker() const;
    bool chipUnknown() const { return kind == Kind::unknown; }
    // "ASMedia ASM235CM bridge", "JMicron bridge" or "USB bridge", localized.
    std::string displayName() const;

    bool operator==(const Bridge&) const = default;
};

std::string_view bridgeKindRawValue(Bridge::Kind kind);
std::optional<Bridge::Kind> bridgeKindFromRawValue(std::string_view rawValue);

} // namespace DriveKit
