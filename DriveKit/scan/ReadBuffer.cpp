/*
 * Finds memory for one read, first by asking the drive to lend some and otherwise from a block of
 * its own, which is kept and reused while it is large enough.
 */
#include "DriveKit/scan/ReadBuffer.h"

#include <cstdlib>

namespace DriveKit::SurfaceScan {

void ReadBuffer::Free::operator()(std::uint8_t* memory) const { std::free(memory); }

std::optional<std::span<std::uint8_t>> ReadBuffer::take(SCSIDrive& drive, std::uint64_t bytes)
{
    if (bytes > maxBytes) return std::nullopt;
    const auto size = static_cast<std::size_t>(bytes);
    if (size == 0) return std::span<std::uint8_t>();
    if (const auto lent = drive.readMemory(size); lent.size() >= size) return lent.first(size);
    if (size > capacity_) {
        // aligned_alloc wants a multiple of the alignment, so 5000 bytes become 8192. If it fails,
        // the earlier block and capacity_ stay as they were.
        const std::size_t rounded = (size + alignment - 1) / alignment * alignment;
        auto* memory = static_cast<std::uint8_t*>(std::aligned_alloc(alignment, rounded));
        if (!memory) return std::nullopt;
        memory_.reset(memory);
        capacity_ = rounded;
    }
    if (size == 0) return std::span<std::uint8_t>();
    return std::span<std::uint8_t>(memory_.get(), size);
}

} // namespace DriveKit::SurfaceScan
