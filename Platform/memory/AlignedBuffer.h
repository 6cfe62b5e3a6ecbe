#pragma once

#include <cstddef>
#include <memory>

namespace Platform {

// One block of memory aligned to the page size (to the platform's own
// alignment where pages are 16 bytes or smaller, to a larger alignment when
// one is asked for), as direct I/O needs; freed with the buffer.
//
// A block of at least one huge page is mapped on its own, aligned to the huge
// page size and offered to the system for huge pages: with direct I/O the
// kernel builds each disk request from the physical pages behind the buffer
// and cuts it wherever they break, so a large transfer from small pages
// scattered over memory reaches the disk in many small requests (16 per
// 8 MiB on a virtual disk, against 2 from huge pages), and which layout a
// buffer got would be chance. Where the system has no huge pages for it the
// block is made of ordinary pages, aligned all the same.
class AlignedBuffer {
public:
    // Nothing when the memory cannot be had or the count is 0. `atLeast`, a
    // power of two, raises the alignment above the page size.
    static std::unique_ptr<AlignedBuffer> make(std::size_t count, std::size_t atLeast = 0);
    ~AlignedBuffer();
    AlignedBuffer(const AlignedBuffer&) = delete;
    AlignedBuffer& operator=(const AlignedBuffer&) = delete;

    std::byte* pointer() const { return pointer_; }
    std::size_t count() const { return count_; }

    static std::size_t alignment();
    // The size of the huge pages a large block is aligned to and offered
    // (0 where the system has none to offer).
    static std::size_t hugePageBytes();

private:
    AlignedBuffer(std::byte* pointer, std::size_t count, std::size_t mapped)
        : pointer_(pointer), count_(count), mapped_(mapped)
    {
    }

    std::byte* pointer_;
    std::size_t count_;
    std::size_t mapped_; // bytes mapped for the block on its own; 0 when it came from the heap
};

} // namespace Platform
