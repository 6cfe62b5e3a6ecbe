#include "DriveKit/smart/ata/ATARawReading.h"

#include <algorithm>

namespace DriveKit {

namespace {

constexpr std::uint64_t whole48 = 0xFFFF'FFFF'FFFFu;

// The bits of each counter the rules count; the bytes above them are vendor
// data (a Seagate's reallocation count carries another figure from byte 2 up).
// An id not listed is counted whole, if at all.
std::optional<unsigned> countedBits(std::uint8_t id)
{
    switch (id) {
    case 5:   // reallocated sectors
    case 188: // command timeouts
    case 196: // reallocation events
        return 16;
    case 9: // power-on hours: the minutes and vendor data sit above
        return 24;
    case 10:  // spin retries
    case 12:  // power cycles
    case 167: // average erase count
    case 168: // rated maximum erase count
    case 181: // program fails
    case 182: // erase fails
    case 187: // reported uncorrectable
    case 197: // pending sectors
    case 198: // offline uncorrectable
    case 199: // interface CRC errors
        return 32;
    default: return std::nullopt;
    }
}

int rawByte(std::uint64_t raw, unsigned index) { return static_cast<int>((raw >> (8 * index)) & 0xFFu); }

} // namespace

std::uint64_t ATARawReading::counted(const ATAAttribute& attribute)
{
    const auto bits = countedBits(attribute.id);
    return bits ? attribute.raw & ((std::uint64_t{1} << *bits) - 1) : attribute.raw & whole48;
}

ATARawReading ATARawReading::of(const ATAAttribute& attribute, const std::set<std::uint8_t>& ignored)
{
    ATARawReading reading;
    reading.count = attribute.raw & whole48;
    if (ignored.contains(attribute.id)) return reading;

    if (attribute.id == 194 || attribute.id == 190) {
        // The rules read the lowest byte as degrees; zero means no reading.
        const int current = rawByte(attribute.raw, 0);
        if (current == 0) return reading;
        reading.kind = Kind::temperature;
        reading.temperatureC = current;
        // Many drives keep the lowest and highest seen in bytes 2 and 4 (in
        // either order), each a 16-bit word under 256. A pair that does not
        // hold the current temperature between its ends is something else.
        const auto low = (attribute.raw >> 16) & 0xFFFFu;
        const auto high = (attribute.raw >> 32) & 0xFFFFu;
        if (low != 0 && high != 0 && low < 256 && high < 256) {
            const int lowest = static_cast<int>(std::min(low, high));
            const int highest = static_cast<int>(std::max(low, high));
            if (lowest <= current && current <= highest) {
                reading.lowestC = lowest;
                reading.highestC = highest;
            }
        }
        return reading;
    }
    if (countedBits(attribute.id)) {
        reading.kind = Kind::count;
        reading.count = counted(attribute);
    }
    return reading;
}

} // namespace DriveKit
