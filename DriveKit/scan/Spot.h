#pragma once

#include <cstdint>

namespace DriveKit::SurfaceScan {

// Where one read goes: its first block and how many blocks it asks for.
struct Spot {
    std::uint64_t lba = 0;
    std::uint32_t blocks = 0;
    bool operator==(const Spot&) const = default;
};

} // namespace DriveKit::SurfaceScan
