/*
 * Opens regular files up to a size limit and maps them read-only into memory. `MappedFile::open`
 * leaves the checks to `ReadableFile::open`, maps the descriptor it gets and lets that descriptor
 * close on return. A missing file comes back as an empty optional, apart from real failures. Each
 * object owns one resource and gives it up when moved from, and one process-wide flag decides
 * whether mappings are taken down at all.
 */
#include "Support/MappedFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <utility>

namespace Support {

namespace {

std::atomic<bool> leftToTheEnd{false};

void unmap(void* address, std::size_t size)
{
    if (address && !leftToTheEnd.load(std::memory_order_relaxed)) ::munmap(address, size);
}

// Reads `errno`, so call it straight after the call that failed.
std::string errnoText(std::string_view what, const std::filesystem::path& path)
{
    return std::string(what) + " " + path.string() + ": " + std::strerror(errno);
}

} // namespace

Result<std::optional<ReadableFile>, std::string> ReadableFile::open(const std::filesystem::path& path,
                                                                    std::uintmax_t maxBytes)
{
    // O_NONBLOCK keeps the open of a FIFO from waiting for a writer, and O_NOFOLLOW makes a
    // symbolic link fail with ELOOP.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW);
    if (fd < 0) {
        if (errno == ENOENT) return std::optional<ReadableFile>{};
        if (errno == ELOOP) return failure("a symbolic link, not a file: " + path.string());
        return failure(errnoText("cannot open", path));
    }
    // The object owns the descriptor before the checks, so each failure return below closes it.
    ReadableFile file(fd, 0);
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) return failure("not a regular file: " + path.string());
    if (static_cast<std::uintmax_t>(info.st_size) > maxBytes) {
        return failure("file is larger than " + std::to_string(maxBytes) + " bytes: " + path.string());
    }
    file.size_ = static_cast<std::size_t>(info.st_size);
    return std::optional<ReadableFile>{std::move(file)};
}

ReadableFile::ReadableFile(ReadableFile&& other) noexcept
    : descriptor_(std::exchange(other.descriptor_, -1)), size_(other.size_)
{
}

ReadableFile::~ReadableFile()
{
    if (descriptor_ >= 0) ::close(descriptor_);
}

Result<std::optional<MappedFile>, std::string> MappedFile::open(const std::filesystem::path& path,
                                                                std::uintmax_t maxBytes)
{
    auto opened = ReadableFile::open(path, maxBytes);
    if (!opened.ok()) return failure(opened.error());
    if (!opened.value()) return std::optional<MappedFile>{};
    const ReadableFile& file = *opened.value();
    // `mmap` refuses a length of zero, so an empty file becomes a null address with size 0, and
    // `text()` is empty.
    if (file.size() == 0) return std::optional<MappedFile>{MappedFile(nullptr, 0)};
    // The mapping outlives the descriptor, which closes when `opened` goes out of scope.
    void* address = ::mmap(nullptr, file.size(), PROT_READ, MAP_PRIVATE | MAP_POPULATE, file.descriptor(), 0);
    if (address == MAP_FAILED) return failure(errnoText("cannot map", path));
    return std::optional<MappedFile>{MappedFile(address, file.size())};
}

MappedFile::MappedFile(MappedFile&& other) noexcept
    : address_(std::exchange(other.address_, nullptr)), size_(std::exchange(other.size_, 0))
{
}

MappedFile& MappedFile::operator=(MappedFile&& other) noexcept
{
    if (this != &other) {
        // The old mapping has to go before its address is overwritten; the self-assignment test
        // keeps an object from unmapping its own text.
        unmap(address_, size_);
        address_ = std::exchange(other.address_, nullptr);
        size_ = std::exchange(other.size_, 0);
    }
    return *this;
}

MappedFile::~MappedFile() { unmap(address_, size_); }

void MappedFile::leaveMappingsToTheEnd() { leftToTheEnd.store(true, std::memory_order_relaxed); }

} // namespace Support
