#pragma once

#include <cstddef>
#include <memory>

namespace Pelloran {

// One block of memory aligned to the page size (to the platform's own
// alignment where pages are 16 bytes or smaller), as direct I/O needs; freed
// with the buffer.
class AlignedBuffer {
public:
    // Nothing when the memory cannot be had or the count is 0.
    static std::unique_ptr<AlignedBuffer> make(std::size_t count);
    ~AlignedBuffer();
    AlignedBuffer(const AlignedBuffer&) = delete;
    AlignedBuffer& operator=(const AlignedBuffer&) = delete;

    std::byte* pointer() const { return pointer_; }
    std::size_t count() const { return count_; }

    static std::size_t alignment();

private:
    AlignedBuffer(std::byte* pointer, std::size_t count) : pointer_(pointer), count_(count) {}

    std::byte* pointer_;
    std::size_t count_;
};

} // namespace Pelloran
