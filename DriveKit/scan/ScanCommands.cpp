/*
 * Builds the command blocks for reads and turns capacity answers into a block count and a block
 * size. The read form follows the given way of reading, and both capacity parsers screen their own
 * layout before handing over to the shared checks in accepted, so that a returned Capacity has a
 * byte size that fits in 64 bits.
 */
#include "DriveKit/scan/ScanCommands.h"

#include "Platform/blockdevice/BlockDevice.h"
#include "Support/BigEndian.h"
#include "Support/Numbers.h"

#include <limits>

namespace DriveKit::SurfaceScan {

namespace {

std::optional<Capacity> accepted(std::uint64_t lastAddress, std::uint64_t blockLength)
{
    if (!Platform::BlockDevice::isUsableBlockSize(blockLength)) return std::nullopt;
    // Adding 1 to this address would wrap the block count to 0.
    if (lastAddress == std::numeric_limits<std::uint64_t>::max()) return std::nullopt;
    const auto blocks = lastAddress + 1;
    // The product itself is dropped; only whether it overflows matters here.
    if (!Support::Numbers::checkedMultiply(blocks, blockLength)) return std::nullopt;
    return Capacity{blocks, static_cast<std::int64_t>(blockLength)};
}

} // namespace

std::vector<std::uint8_t> read10(std::uint32_t lba, std::uint16_t blocks)
{
    std::vector<std::uint8_t> block(10, 0);
    block[0] = 0x28;
    Support::BigEndian::write(block, 2, 4, lba);
    Support::BigEndian::write(block, 7, 2, blocks);
    return block;
}

std::vector<std::uint8_t> read16(std::uint64_t lba, std::uint32_t blocks)
{
    std::vector<std::uint8_t> block(16, 0);
    block[0] = 0x88;
    Support::BigEndian::write(block, 2, 8, lba);
    Support::BigEndian::write(block, 10, 4, blocks);
    return block;
}

std::optional<std::vector<std::uint8_t>> command(const Reads& reads, std::uint64_t lba, std::uint32_t blocks)
{
    if (reads.sixteen) return read16(lba, blocks);
    constexpr std::uint64_t lastAddressable = 0xFFFFFFFFu;
    // Address plus count must itself fit in 32 bits: 5 blocks at 4294967290 pass with 4294967295,
    // while 6 give nothing.
    if (blocks > 0xFFFFu || Support::Numbers::saturatingAdd(lba, std::uint64_t{blocks}) > lastAddressable) {
        return std::nullopt;
    }
    return read10(static_cast<std::uint32_t>(lba), static_cast<std::uint16_t>(blocks));
}

std::optional<Capacity> parseCapacity16(std::span<const std::uint8_t> answer)
{
    if (answer.size() < 12) return std::nullopt;
    const auto last = Support::BigEndian::read(answer.subspan(0, 8));
    // The top three bytes of the block length are the length divided by 256, so a value below 2
    // means less than 512 bytes.
    if (last == 0 || Support::BigEndian::read(answer.subspan(8, 3)) < 2) return std::nullopt;
    return accepted(last, Support::BigEndian::read(answer.subspan(8, 4)));
}

std::optional<Capacity> parseCapacity10(std::span<const std::uint8_t> answer)
{
    if (answer.size() < 8) return std::nullopt;
    const auto last = Support::BigEndian::read(answer.subspan(0, 4));
    if (last == 0 || last == 0xFFFFFFFFu || Support::BigEndian::read(answer.subspan(4, 3)) < 2) return std::nullopt;
    return accepted(last, Support::BigEndian::read(answer.subspan(4, 4)));
}

} // namespace DriveKit::SurfaceScan
