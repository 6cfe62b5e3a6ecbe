#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <type_traits>

// Numbers stored most significant byte first, as SCSI command blocks and
// answers and the writes service's frames hold them. Callers check that the
// bytes are there; widths are at most 8 bytes.
namespace Support::BigEndian {

constexpr std::uint64_t read(std::span<const std::uint8_t> bytes)
{
    std::uint64_t value = 0;
    for (const auto byte : bytes.first(bytes.size() < 8 ? bytes.size() : 8)) value = (value << 8) | byte;
    return value;
}

inline std::uint64_t read(std::string_view bytes)
{
    return read(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

// Writes the low `width` bytes of `value` to out[at], out[at + 1], … most
// significant first. `Bytes` is any indexable byte container (an array, a
// vector, a string) that already holds out[at + width - 1].
template <class Bytes>
constexpr void write(Bytes& out, std::size_t at, std::size_t width, std::uint64_t value)
{
    for (std::size_t i = 0; i < width && i < 8; ++i) {
        out[at + width - 1 - i] = static_cast<std::remove_reference_t<decltype(out[0])>>((value >> (8 * i)) & 0xFF);
    }
}

} // namespace Support::BigEndian
