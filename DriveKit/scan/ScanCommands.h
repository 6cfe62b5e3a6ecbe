#pragma once

#include "DriveKit/scan/Reads.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

// The SCSI blocks a surface scan sends and how it reads the capacity answers.
// Multi-byte fields are big-endian; every other byte is 0.
namespace DriveKit::SurfaceScan {

// READ (10): 28h, 0, lba (bytes 2–5), 0, blocks (7–8), 0.
std::vector<std::uint8_t> read10(std::uint32_t lba, std::uint16_t blocks);
// READ (16): 88h, 0, lba (bytes 2–9), blocks (10–13), 0, 0.
std::vector<std::uint8_t> read16(std::uint64_t lba, std::uint32_t blocks);
// READ CAPACITY (16): SERVICE ACTION IN (16) 9Eh, service action 10h, allocation length 32 (bytes 10–13).
inline constexpr std::array<std::uint8_t, 16> readCapacity16{0x9E, 0x10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 32, 0, 0};
// READ CAPACITY (10): 25h and nine zeros.
inline constexpr std::array<std::uint8_t, 10> readCapacity10{0x25, 0, 0, 0, 0, 0, 0, 0, 0, 0};

// The block for a read with the given way of reading: READ (16) always works;
// READ (10) gives nothing when the blocks or the last block cannot be addressed.
std::optional<std::vector<std::uint8_t>> command(const Reads& reads, std::uint64_t lba, std::uint32_t blocks);

// A drive's size as READ CAPACITY gives it.
struct Capacity {
    std::uint64_t blocks = 0;   // last logical block address + 1
    std::int64_t blockSize = 0; // bytes per logical block
    bool operator==(const Capacity&) const = default;
};

// The block size sizes every read buffer: only the sizes a block device is
// read in are taken (Platform::BlockDevice::isUsableBlockSize), and the
// drive's byte size must fit in 64 bits.

// READ CAPACITY (16): at least 12 bytes; last address bytes 0–7, block length
// 8–11. Nothing for a last address of 0 or 2^64 − 1 or an unusable block length.
std::optional<Capacity> parseCapacity16(std::span<const std::uint8_t> answer);
// READ CAPACITY (10): at least 8 bytes; last address bytes 0–3, block length
// 4–7. Nothing for a last address of 0 or 0xFFFFFFFF (the drive is too large
// for this command) or an unusable block length.
std::optional<Capacity> parseCapacity10(std::span<const std::uint8_t> answer);

} // namespace DriveKit::SurfaceScan
