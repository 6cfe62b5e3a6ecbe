/*
 * Picks out the SCSI command blocks that count as read-only, with the fields needed to answer
 * them, and builds big-endian capacity replies. Parsing is an allow list: an unlisted opcode, or a
 * listed one with the wrong block length, gives nothing.
 */
#include "Platform/blockdevice/ReadOnlyCommand.h"

#include "Support/BigEndian.h"

namespace Platform {


std::optional<ReadOnlyCommand> ReadOnlyCommand::parse(std::span<const std::uint8_t> block)
{
    if (block.empty()) return std::nullopt;
    ReadOnlyCommand command;
    switch (block[0]) {
    case 0x12:
        if (block.size() != 6) return std::nullopt;
        command.kind = Kind::inquiry;
        command.allocationBytes = static_cast<std::uint32_t>(Support::BigEndian::read(block.subspan(3, 2)));
        return command;
    case 0x25:
        if (block.size() != 10) return std::nullopt;
        command.kind = Kind::readCapacity10;
        command.allocationBytes = 8;
        return command;
    case 0x9E:
        // Several commands share opcode 0x9E; the low five bits of byte 1 tell them apart.
        if (block.size() != 16 || (block[1] & 0x1F) != 0x10) return std::nullopt;
        command.kind = Kind::readCapacity16;
        command.allocationBytes = static_cast<std::uint32_t>(Support::BigEndian::read(block.subspan(10, 4)));
        return command;
    case 0x28:
        if (block.size() != 10) return std::nullopt;
        command.kind = Kind::read10;
        // For 28 00 00 00 08 00 00 00 08 00, lba is 2048 and blocks is 8.
        command.lba = Support::BigEndian::read(block.subspan(2, 4));
        command.blocks = static_cast<std::uint32_t>(Support::BigEndian::read(block.subspan(7, 2)));
        return command;
    case 0x88:
        if (block.size() != 16) return std::nullopt;
        command.kind = Kind::read16;
        command.lba = Support::BigEndian::read(block.subspan(2, 8));
        command.blocks = static_cast<std::uint32_t>(Support::BigEndian::read(block.subspan(10, 4)));
        return command;
    default:
        return std::nullopt;
    }
}

std::string ReadOnlyCommand::name() const
{
    switch (kind) {
    case Kind::inquiry: return "INQUIRY";
    case Kind::readCapacity10: return "READ CAPACITY (10)";
    case Kind::readCapacity16: return "READ CAPACITY (16)";
    case Kind::read10: return "READ (10)";
    case Kind::read16: return "READ (16)";
    }
    return "?";
}

std::array<std::uint8_t, 8> ReadOnlyCommand::capacity10Answer(std::uint64_t totalBlocks, std::uint32_t blockSize)
{
    std::array<std::uint8_t, 8> answer{};
    // The reply carries the last block's address, not the count: 1000 blocks give 999. Zero blocks
    // give 0, without wrapping round.
    const std::uint64_t last = totalBlocks == 0 ? 0 : totalBlocks - 1;
    // A larger address does not fit four bytes; all ones tells the caller to ask READ CAPACITY
    // (16).
    Support::BigEndian::write(answer, 0, 4, last > 0xFFFFFFFFu ? 0xFFFFFFFFu : last);
    Support::BigEndian::write(answer, 4, 4, blockSize);
    return answer;
}

std::array<std::uint8_t, 32> ReadOnlyCommand::capacity16Answer(std::uint64_t totalBlocks, std::uint32_t blockSize)
{
    // The 20 bytes after the block size stay zero.
    std::array<std::uint8_t, 32> answer{};
    Support::BigEndian::write(answer, 0, 8, totalBlocks == 0 ? 0 : totalBlocks - 1);
    Support::BigEndian::write(answer, 8, 4, blockSize);
    return answer;
}

} // namespace Platform
