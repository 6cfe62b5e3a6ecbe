/*
 * Owns a block of raw memory aligned to the system's page size; make() returns null for zero bytes
 * or a failed allocation.
 */
#include "Pelloran/benchmark/AlignedBuffer.h"

#include <cstdlib>
#include <unistd.h>

namespace Pelloran {

std::size_t AlignedBuffer::alignment()
{
    const long page = ::sysconf(_SC_PAGESIZE);
    // Also covers sysconf() failing with -1.
    if (page <= 16) return alignof(std::max_align_t);
    return static_cast<std::size_t>(page);
}

std::unique_ptr<AlignedBuffer> AlignedBuffer::make(std::size_t count)
{
    if (count == 0) return nullptr;
    void* memory = nullptr;
    if (::posix_memalign(&memory, alignment(), count) != 0) return nullptr;
    return std::unique_ptr<AlignedBuffer>(new AlignedBuffer(static_cast<std::byte*>(memory), count));
}

// Memory from posix_memalign() is released with free().
AlignedBuffer::~AlignedBuffer() { std::free(pointer_); }

} // namespace Pelloran
