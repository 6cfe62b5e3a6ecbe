/*
 * Names the bridge chip in a USB enclosure from its vendor and product ids, using two fixed
 * tables. `identify` tries the exact chip, then the maker alone, then falls back to the ids in
 * hex. The other methods don't look anything up again: they read the outcome from `kind` and from
 * whether `vendor` starts with "0x".
 */
#include "DriveKit/usb/Bridge.h"

#include "DriveKit/text/DriveKitText.h"

#include <fmt/format.h>

#include <unordered_map>

namespace DriveKit {

namespace {

// A table entry, holding pointers to string literals that `identify` copies into a `Bridge`. Its
// `kind` must not be `unknown`, or `chipUnknown` and `displayName` would treat the named chip as
// unidentified.
struct Chip {
    const char* vendor;
    const char* chip;
    Bridge::Kind kind;
};

// Packs both ids into one key: 0x174C and 0x55AA give 0x174C55AA. The product id must fit in 16
// bits, or it would overlap the vendor's bits.
constexpr std::uint64_t chipKey(std::uint64_t vendorID, std::uint64_t productID) { return (vendorID << 16) | productID; }

// Function-local statics: built once, safely, on first use from any thread.
const std::unordered_map<std::uint64_t, Chip>& chipTable()
{
    static const std::unordered_map<std::uint64_t, Chip> table{
        {chipKey(0x174C, 0x55AA), {"ASMedia", "ASM1051/1053/1153", Bridge::Kind::sata}},
        {chipKey(0x174C, 0x1153), {"ASMedia", "ASM1153", Bridge::Kind::sata}},
        {chipKey(0x174C, 0x235C), {"ASMedia", "ASM235CM", Bridge::Kind::sata}},
        {chipKey(0x174C, 0x2362), {"ASMedia", "ASM2362", Bridge::Kind::nvme}},
        {chipKey(0x174C, 0x2364), {"ASMedia", "ASM2364", Bridge::Kind::nvme}},
        {chipKey(0x152D, 0x0578), {"JMicron", "JMS578", Bridge::Kind::sata}},
        {chipKey(0x152D, 0x0567), {"JMicron", "JMS567", Bridge::Kind::sata}},
        {chipKey(0x152D, 0x0583), {"JMicron", "JMS583", Bridge::Kind::nvme}},
        {chipKey(0x0BDA, 0x9210), {"Realtek", "RTL9210", Bridge::Kind::nvme}},
    };
    return table;
}

const std::unordered_map<std::uint64_t, const char*>& makerTable()
{
    static const std::unordered_map<std::uint64_t, const char*> table{
        {0x152D, "JMicron"}, {0x174C, "ASMedia"},  {0x0BDA, "Realtek"}, {0x2109, "VIA Labs"},
        {0x1F75, "Innostor"}, {0x125F, "ADATA"}, {0x14B0, "StarTech"},
    };
    return table;
}

// USB ids are 16-bit; anything else is written in full as its 64-bit pattern.
std::string hexID(std::int64_t id) { return fmt::format("0x{:04X}", static_cast<std::uint64_t>(id)); }

bool isUSBID(std::int64_t id) { return id >= 0 && id <= 0xFFFF; }

} // namespace

Bridge Bridge::identify(std::int64_t vendorID, std::int64_t productID)
{
    // The range check comes before the casts and the key, so a negative or oversized id cannot
    // match another chip's entry.
    if (isUSBID(vendorID) && isUSBID(productID)) {
        const auto chip = chipTable().find(chipKey(static_cast<std::uint64_t>(vendorID), static_cast<std::uint64_t>(productID)));
        if (chip != chipTable().end()) return Bridge{chip->second.vendor, chip->second.chip, chip->second.kind};
    }
    if (isUSBID(vendorID)) {
        const auto maker = makerTable().find(static_cast<std::uint64_t>(vendorID));
        // The maker is known but not the chip: 0x2109 with 0x0715 gives "VIA Labs", "0x0715" and
        // `unknown`.
        if (maker != makerTable().end()) return Bridge{maker->second, hexID(productID), Kind::unknown};
    }
    return Bridge{hexID(vendorID), hexID(productID), Kind::unknown};
}

std::optional<std::string> Bridge::maker() const
{
    // The "0x" prefix is the only mark of an unknown maker, so no name in the tables may begin
    // with it.
    if (vendor.starts_with("0x")) return std::nullopt;
    return vendor;
}

std::string Bridge::displayName() const
{
    if (vendor.starts_with("0x")) return text("USB bridge");
    // With an unknown kind, `chip` holds only a hex id, so the name below leaves it out.
    if (kind != Kind::unknown) return formatted("%@ %@ bridge", {vendor, chip});
    return formatted("%@ bridge", {vendor});
}

std::string_view bridgeKindRawValue(Bridge::Kind kind)
{
    switch (kind) {
    case Bridge::Kind::sata: return "SATA";
    case Bridge::Kind::nvme: return "NVMe";
    case Bridge::Kind::unknown: return "Unknown";
    }
    // Reached only by a value outside the enumerators.
    return "Unknown";
}

std::optional<Bridge::Kind> bridgeKindFromRawValue(std::string_view rawValue)
{
    // Searches through `bridgeKindRawValue`, so the spellings live in one place; a new kind must
    // be added to this list too. The match is exact: "sata" gives nothing, while "Unknown" gives
    // `Kind::unknown`.
    for (const auto kind : {Bridge::Kind::sata, Bridge::Kind::nvme, Bridge::Kind::unknown}) {
        if (bridgeKindRawValue(kind) == rawValue) return kind;
    }
    return std::nullopt;
}

} // namespace DriveKit
