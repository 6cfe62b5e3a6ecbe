#include "DriveKit/scan/ScanCommands.h"

#include "Support/Numbers.h"

#include <limits>

namespace DriveKit::SurfaceScan {

namespace {

void putBigEndian(std::vector<std::uint8_t>& block, std::size_t at, std::size_t width, std::uint64_t value)
{
    for (std::size_t i = 0; i < width; ++i) block[at + width - 1 - i] = static_cast<std::uint8_t>(value >> (8 * i));
}

std::uint64_t bigEndian(std::span<const std::uint8_t> bytes)
{
    std::uint64_t value = 0;
    for (const auto byte : bytes) value = (value << 8) | byte;
    return value;
}

std::optional<Capacity> accepted(std::uint64_t lastAddress, std::uint64_t blockLength)
{
    const bool powerOfTwo = (blockLength & (blockLength - 1)) == 0;
    if (blockLength < smallestBlockSize || blockLength > largestBlockSize || !powerOfTwo) return std::nullopt;
    if (lastAddress == std::numeric_limits<std::uint64_t>::max()) return std::nullopt;
    const auto blocks = lastAddress + 1;
    if (!Support::Numbers::checkedMultiply(blocks, blockLength)) return std::nullopt;
    return Capacity{blocks, static_cast<std::int64_t>(blockLength)};
}

} // namespace

std::vector<std::uint8_t> read10(std::uint32_t lba, std::uint16_t blocks)
{
    std::vector<std::uint8_t> block(10, 0);
    block[0] = 0x28;
    putBigEndian(block, 2, 4, lba);
    putBigEndian(block, 7, 2, blocks);
    return block;
}

std::vector<std::uint8_t> read16(std::uint64_t lba, std::uint32_t blocks)
{
    std::vector<std::uint8_t> block(16, 0);
    block[0] = 0x88;
    putBigEndian(block, 2, 8, lba);
    putBigEndian(block, 10, 4, blocks);
    return block;
}

std::optional<std::vector<std::uint8_t>> command(const Reads& reads, std::uint64_t lba, std::uint32_t blocks)
{
    if (reads.sixteen) return read16(lba, blocks);
    constexpr std::uint64_t lastAddressable = 0xFFFFFFFFu;
    if (blocks > 0xFFFFu || Support::Numbers::saturatingAdd(lba, std::uint64_t{blocks}) > lastAddressable) {
        return std::nullopt;
    }
    return read10(static_cast<std::uint32_t>(lba), static_cast<std::uint16_t>(blocks));
}

std::optional<Capacity> parseCapacity16(std::span<const std::uint8_t> answer)
{
    if (answer.size() < 12) return std::nullopt;
    const auto last = bigEndian(answer.subspan(0, 8));
    if (last == 0 || bigEndian(answer.subspan(8, 3)) < 2) return std::nullopt;
    return accepted(last, bigEndian(answer.subspan(8, 4)));
}

std::optional<Capacity> parseCapacity10(std::span<const std::uint8_t> answer)
{
    if (answer.size() < 8) return std::nullopt;
    const auto last = bigEndian(answer.subspan(0, 4));
    if (last == 0 || last == 0xFFFFFFFFu || bigEndian(answer.subspan(4, 3)) < 2) return std::nullopt;
    return accepted(last, bigEndian(answer.subspan(4, 4)));
}

} // namespace DriveKit::SurfaceScan
