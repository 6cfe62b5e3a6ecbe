#include "Platform/memory/AlignedBuffer.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <sys/mman.h>
#include <unistd.h>

namespace Platform {

namespace {

// The first line of a system file, or nothing.
bool firstLine(const char* path, char* line, int size)
{
    std::FILE* file = std::fopen(path, "re");
    if (!file) return false;
    const bool read = std::fgets(line, size, file) != nullptr;
    std::fclose(file);
    return read;
}

std::size_t systemHugePageBytes()
{
    char line[128] = {};
    // "always [madvise] never": the bracketed choice is in force; only "never" refuses an offer.
    if (!firstLine("/sys/kernel/mm/transparent_hugepage/enabled", line, sizeof line) ||
        std::strstr(line, "[never]") != nullptr) {
        return 0;
    }
    if (!firstLine("/sys/kernel/mm/transparent_hugepage/hpage_pmd_size", line, sizeof line)) return 0;
    char* end = nullptr;
    const unsigned long long bytes = std::strtoull(line, &end, 10);
    const std::size_t page = AlignedBuffer::alignment();
    // A power of two above the page size, or none at all.
    if (end == line || bytes <= page || (bytes & (bytes - 1)) != 0 || bytes > (std::size_t{1} << 30)) return 0;
    return static_cast<std::size_t>(bytes);
}

// A private mapping of `length` bytes (a multiple of `huge`) starting on a
// multiple of `huge`, offered for huge pages; nothing when it cannot be mapped.
std::byte* mapAligned(std::size_t length, std::size_t huge)
{
    const std::size_t reserved = length + huge;
    void* mapped = ::mmap(nullptr, reserved, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) return nullptr;
    const auto base = reinterpret_cast<std::uintptr_t>(mapped);
    const std::uintptr_t start = (base + huge - 1) & ~(static_cast<std::uintptr_t>(huge) - 1);
    // The slack before and after the aligned stretch goes back at once.
    if (start > base) ::munmap(mapped, start - base);
    if (const std::size_t after = base + reserved - (start + length); after > 0) {
        ::munmap(reinterpret_cast<void*>(start + length), after);
    }
    // Only advice: a system that cannot follow it gives ordinary pages.
    ::madvise(reinterpret_cast<void*>(start), length, MADV_HUGEPAGE);
    return reinterpret_cast<std::byte*>(start);
}

} // namespace

std::size_t AlignedBuffer::alignment()
{
    const long page = ::sysconf(_SC_PAGESIZE);
    if (page <= 16) return alignof(std::max_align_t);
    return static_cast<std::size_t>(page);
}

std::size_t AlignedBuffer::hugePageBytes()
{
    static const std::size_t bytes = systemHugePageBytes();
    return bytes;
}

std::unique_ptr<AlignedBuffer> AlignedBuffer::make(std::size_t count, std::size_t atLeast)
{
    if (count == 0 || (atLeast & (atLeast - 1)) != 0) return nullptr;
    const std::size_t aligned = std::max(alignment(), atLeast);
    if (const std::size_t huge = hugePageBytes(); huge > 0 && huge >= aligned && count >= huge &&
                                                  count <= std::numeric_limits<std::size_t>::max() - 2 * huge) {
        const std::size_t length = (count + huge - 1) / huge * huge;
        if (std::byte* start = mapAligned(length, huge)) {
            return std::unique_ptr<AlignedBuffer>(new AlignedBuffer(start, count, length));
        }
    }
    void* memory = nullptr;
    if (::posix_memalign(&memory, aligned, count) != 0) return nullptr;
    return std::unique_ptr<AlignedBuffer>(new AlignedBuffer(static_cast<std::byte*>(memory), count, 0));
}

AlignedBuffer::~AlignedBuffer()
{
    if (mapped_ > 0) {
        ::munmap(pointer_, mapped_);
    } else {
        std::free(pointer_);
    }
}

} // namespace Platform
