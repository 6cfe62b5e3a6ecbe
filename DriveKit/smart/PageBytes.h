#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace DriveKit {

// Little-endian reads from a page a drive returned. Every read is bounds-checked:
// a field that does not lie wholly inside the page reads as 0, so a parser that
// forgot a length check still never reads outside the bytes it was given.
class PageBytes {
public:
    explicit PageBytes(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    std::size_t size() const { return bytes_.size(); }
    bool holds(std::size_t offset, std::size_t length) const
    {
        return offset <= bytes_.size() && length <= bytes_.size() - offset;
    }
    std::span<const std::uint8_t> range(std::size_t offset, std::size_t length) const
    {
        return holds(offset, length) ? bytes_.subspan(offset, length) : std::span<const std::uint8_t>{};
    }

    std::uint8_t u8(std::size_t offset) const { return holds(offset, 1) ? bytes_[offset] : 0; }
    // An unsigned little-endian number of `length` bytes (at most 8).
    std::uint64_t little(std::size_t offset, std::size_t length) const
    {
        if (length > 8 || !holds(offset, length)) return 0;
        std::uint64_t value = 0;
        for (std::size_t i = length; i-- > 0;) value = (value << 8) | bytes_[offset + i];
        return value;
    }
    std::uint16_t u16(std::size_t offset) const { return static_cast<std::uint16_t>(little(offset, 2)); }
    std::uint32_t u32(std::size_t offset) const { return static_cast<std::uint32_t>(little(offset, 4)); }
    std::uint64_t u64(std::size_t offset) const { return little(offset, 8); }

private:
    std::span<const std::uint8_t> bytes_;
};

} // namespace DriveKit
