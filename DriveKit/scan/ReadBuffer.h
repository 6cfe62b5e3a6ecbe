#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>

namespace DriveKit::SurfaceScan {

// The memory a scan reads into, kept for the whole scan: page-aligned, so a
// transport can hand it to direct I/O without copying, and grown only to the
// largest read asked of it, never beyond `maxBytes`.
class ReadBuffer {
public:
    static constexpr std::size_t alignment = 4096;
    static constexpr std::size_t maxBytes = 16u * 1024u * 1024u;

    // `bytes` of buffer; nothing when more than `maxBytes` is asked or memory runs out.
    std::optional<std::span<std::uint8_t>> take(std::uint64_t bytes);
    std::size_t capacity() const { return capacity_; }

private:
    struct Free {
        void operator()(std::uint8_t* memory) const;
    };
    std::unique_ptr<std::uint8_t, Free> memory_;
    std::size_t capacity_ = 0;
};

} // namespace DriveKit::SurfaceScan
