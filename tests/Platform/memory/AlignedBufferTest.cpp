#include "Platform/memory/AlignedBuffer.h"

#include <gtest/gtest.h>

#include <sys/mman.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

using Platform::AlignedBuffer;

namespace {

std::uintptr_t address(const void* pointer) { return reinterpret_cast<std::uintptr_t>(pointer); }

// The "VmFlags:" line of the mapping that holds `pointer`, from /proc/self/smaps.
std::string mappingFlags(const void* pointer)
{
    std::FILE* smaps = std::fopen("/proc/self/smaps", "re");
    if (!smaps) return {};
    char line[512];
    bool inside = false;
    std::string flags;
    while (std::fgets(line, sizeof line, smaps)) {
        unsigned long long from = 0;
        unsigned long long to = 0;
        if (std::sscanf(line, "%llx-%llx ", &from, &to) == 2) {
            inside = address(pointer) >= from && address(pointer) < to;
        } else if (inside && std::strncmp(line, "VmFlags:", 8) == 0) {
            flags = line;
            break;
        }
    }
    std::fclose(smaps);
    return flags;
}

bool isMapped(std::uintptr_t page) { return ::msync(reinterpret_cast<void*>(page), 1, MS_ASYNC) == 0 || errno != ENOMEM; }

} // namespace

TEST(AlignedBuffer, EveryBlockIsAlignedWholeAndWritable)
{
    const std::size_t page = AlignedBuffer::alignment();
    const std::size_t huge = AlignedBuffer::hugePageBytes();
    std::vector<std::size_t> counts{1, page - 1, page, 3 * page + 5, 8 * 1024 * 1024, 8 * 1024 * 1024 + 1};
    if (huge > 0) counts.insert(counts.end(), {huge - 1, huge, huge + page, 3 * huge - 7});
    for (const std::size_t count : counts) {
        SCOPED_TRACE("count " + std::to_string(count));
        const auto buffer = AlignedBuffer::make(count);
        ASSERT_NE(buffer, nullptr);
        EXPECT_EQ(buffer->count(), count);
        EXPECT_EQ(address(buffer->pointer()) % page, 0u);
        // Every byte is the buffer's own: filled end to end, it reads back.
        std::memset(buffer->pointer(), 0x5a, count);
        const std::vector<std::byte> expected(count, std::byte{0x5a});
        EXPECT_EQ(std::memcmp(buffer->pointer(), expected.data(), count), 0);
    }
    EXPECT_EQ(AlignedBuffer::make(0), nullptr);

    // A larger alignment, asked for, is kept by small and large blocks alike.
    const std::size_t wider = 4 * page;
    for (const std::size_t count : {std::size_t{1}, 3 * wider + 1, 8 * 1024 * 1024 + std::size_t{1}}) {
        const auto buffer = AlignedBuffer::make(count, wider);
        ASSERT_NE(buffer, nullptr);
        EXPECT_EQ(address(buffer->pointer()) % wider, 0u) << count;
    }
    EXPECT_EQ(AlignedBuffer::make(page, 3 * page), nullptr) << "not a power of two";
}

// A block of a huge page or more starts on a huge page, as the system needs to
// back it with huge pages, is offered for them, and goes back whole when freed.
TEST(AlignedBuffer, LargeBlocksAreOfferedForHugePagesAndGivenBackWhole)
{
    const std::size_t huge = AlignedBuffer::hugePageBytes();
    if (huge == 0) GTEST_SKIP() << "no huge pages on this system";
    for (const std::size_t count : {huge, 8 * 1024 * 1024 + std::size_t{1}, 4 * huge - 4096}) {
        SCOPED_TRACE("count " + std::to_string(count));
        auto buffer = AlignedBuffer::make(count);
        ASSERT_NE(buffer, nullptr);
        const std::uintptr_t start = address(buffer->pointer());
        EXPECT_EQ(start % huge, 0u);
        EXPECT_NE(mappingFlags(buffer->pointer()).find(" hg"), std::string::npos)
            << "flags: " << mappingFlags(buffer->pointer());
        const std::uintptr_t lastPage = (start + count - 1) / AlignedBuffer::alignment() * AlignedBuffer::alignment();
        ASSERT_TRUE(isMapped(start));
        ASSERT_TRUE(isMapped(lastPage));
        buffer.reset();
        EXPECT_FALSE(isMapped(start));
        EXPECT_FALSE(isMapped(lastPage));
    }
}
