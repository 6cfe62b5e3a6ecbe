/*
 * Turns a raw IDENTIFY page into typed fields and derives the drive's type and capacity from them.
 * Parsing first refuses short or blank pages, then reads fixed word positions; a word n sits at
 * byte offset 2n, which is why the offsets passed to the page are twice the word numbers. Fields
 * with no usable value keep their defaults, and the two derived methods rely on that.
 */
#include "DriveKit/smart/ata/ATAIdentity.h"

#include "DriveKit/smart/DeviceText.h"
#include "DriveKit/smart/PageBytes.h"
#include "Support/Numbers.h"

#include <limits>
#include <vector>

namespace DriveKit {

namespace {

// ATA strings keep the first character of each pair in the word's high byte.
std::string ataString(const PageBytes& page, std::size_t firstWord, std::size_t lastWord)
{
    std::vector<std::uint8_t> bytes;
    // Both word numbers are inclusive: words 27 to 46 are 20 words, hence 40 bytes.
    bytes.reserve((lastWord - firstWord + 1) * 2);
    for (std::size_t word = firstWord; word <= lastWord; ++word) {
        const std::uint16_t value = page.u16(word * 2);
        bytes.push_back(static_cast<std::uint8_t>(value >> 8));
        bytes.push_back(static_cast<std::uint8_t>(value & 0xFF));
    }
    return trimWhitespaceAndControls(decodeDeviceText(bytes));
}

} // namespace

std::optional<ATAIdentity> ATAIdentity::parse(std::span<const std::uint8_t> data)
{
    if (data.size() < pageBytes) return std::nullopt;
    const PageBytes page(data.first(pageBytes));
    const auto word = [&](std::size_t n) { return page.u16(n * 2); };

    bool allZero = true, allOnes = true;
    for (std::size_t n = 0; n < 256; ++n) {
        allZero = allZero && word(n) == 0x0000;
        allOnes = allOnes && word(n) == 0xFFFF;
    }
    if (allZero || allOnes) return std::nullopt;

    ATAIdentity identity;
    identity.model = ataString(page, 27, 46);
    identity.serial = ataString(page, 10, 19);
    identity.firmware = ataString(page, 23, 26);

    const std::uint16_t rotation = word(217);
    // Left absent for both values, so that isSSD() answers unknown and not false; a false would
    // make ATAFamily::detect settle on a hard drive.
    if (rotation != 0x0000 && rotation != 0xFFFF) identity.rotationRate = rotation;

    identity.sectors = page.u64(200); // words 100-103
    if (identity.sectors == 0) identity.sectors = page.u32(120); // words 60-61

    identity.smartSupported = (word(82) & 0x1) != 0;
    identity.smartEnabled = (word(85) & 0x1) != 0;

    // Word 106 valid (bit 15 clear, bit 14 set) and logical sectors longer than 256 words (bit 12).
    const std::uint32_t sectorWords = page.u32(234); // words 117-118
    // The mask keeps bits 15, 14 and 12, and the comparison wants 0, 1 and 1. With 2048 words the
    // sector is 4096 bytes; if either condition fails, the default of 512 stays.
    if ((word(106) & 0xD000) == 0x5000 && sectorWords > 255) {
        identity.logicalSectorSize = static_cast<std::int64_t>(sectorWords) * 2;
    }

    identity.sataLink = SATALink::fromWords(word(76), word(77));
    return identity;
}

std::optional<bool> ATAIdentity::isSSD() const
{
    if (!rotationRate) return std::nullopt;
    return *rotationRate == 1;
}

std::int64_t ATAIdentity::capacityBytes() const
{
    // A negative size would become a huge number in the unsigned multiplication below.
    if (logicalSectorSize <= 0) return 0;
    // Two 64-bit factors always fit in 128 bits, so the product is exact before it is compared
    // with the limit.
    const auto product = static_cast<Support::Numbers::UInt128>(sectors) *
                         static_cast<Support::Numbers::UInt128>(logicalSectorSize);
    constexpr auto limit = static_cast<Support::Numbers::UInt128>(std::numeric_limits<std::int64_t>::max());
    return product > limit ? std::numeric_limits<std::int64_t>::max() : static_cast<std::int64_t>(product);
}

} // namespace DriveKit
