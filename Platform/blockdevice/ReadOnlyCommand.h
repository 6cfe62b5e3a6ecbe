#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace Platform {

// The only SCSI commands a block device transport sends. Every one of them
// reads; a command block outside this set is refused before it reaches a
// device, so no write, format or pass-through block can go out by mistake.
struct ReadOnlyCommand {
    enum class Kind {
        inquiry,        // INQUIRY (12h), 6 bytes
        readCapacity10, // READ CAPACITY (10) (25h), 10 bytes
        readCapacity16, // SERVICE ACTION IN (16) (9Eh) with service action 10h, 16 bytes
        read10,         // READ (10) (28h), 10 bytes
        read16,         // READ (16) (88h), 16 bytes
    };

    Kind kind = Kind::inquiry;
    std::uint64_t lba = 0;              // READ: first logical block, big-endian in the block
    std::uint32_t blocks = 0;           // READ: transfer length in logical blocks
    std::uint32_t allocationBytes = 0;  // INQUIRY, READ CAPACITY (16): the most bytes the initiator takes

    // The command a block describes, or nothing when it is not one of the set
    // (another operation code, or a length that does not match the code).
    static std::optional<ReadOnlyCommand> parse(std::span<const std::uint8_t> block);

    bool isRead() const { return kind == Kind::read10 || kind == Kind::read16; }
    // "READ (10)", "READ CAPACITY (16)", … for diagnostics lines.
    std::string name() const;

    // Answers for devices that have no SCSI layer of their own, as SBC lays them out.
    // READ CAPACITY (10): last LBA (bytes 0–3, 0xFFFFFFFF when it does not fit), block length (4–7).
    static std::array<std::uint8_t, 8> capacity10Answer(std::uint64_t totalBlocks, std::uint32_t blockSize);
    // READ CAPACITY (16): last LBA (bytes 0–7), block length (8–11), the rest 0.
    static std::array<std::uint8_t, 32> capacity16Answer(std::uint64_t totalBlocks, std::uint32_t blockSize);

    bool operator==(const ReadOnlyCommand&) const = default;
};

} // namespace Platform
