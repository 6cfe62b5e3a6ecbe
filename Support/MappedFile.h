#pragma once

#include "Support/Result.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace Support {

// A regular file opened for reading, its descriptor closed with it.
class ReadableFile {
public:
    // Nothing when the file is missing; a failure for a symbolic link (never
    // followed to what it names), for anything but a regular file (a FIFO or
    // a device cannot hold the open), and for a file over `maxBytes`.
    static Result<std::optional<ReadableFile>, std::string> open(const std::filesystem::path& path,
                                                                 std::uintmax_t maxBytes);

    ReadableFile(ReadableFile&& other) noexcept;
    ReadableFile& operator=(ReadableFile&&) = delete;
    ReadableFile(const ReadableFile&) = delete;
    ReadableFile& operator=(const ReadableFile&) = delete;
    ~ReadableFile();

    int descriptor() const { return descriptor_; }
    // Its size when it was opened.
    std::size_t size() const { return size_; }

private:
    ReadableFile(int descriptor, std::size_t size) : descriptor_(descriptor), size_(size) {}

    int descriptor_ = -1;
    std::size_t size_ = 0;
};

// A whole file, read-only, mapped into memory with its pages in place from
// the start: a reader that decodes a file once takes the text where the page
// cache holds it, with no copy and no fault per page. Only for files that
// are replaced whole (written beside and renamed into place, as
// JsonFile::writeAtomically does): the mapping keeps the text it was made
// from, while a file cut short in place would take pages from under it.
class MappedFile {
public:
    // Nothing, or a failure, as ReadableFile::open gives them.
    static Result<std::optional<MappedFile>, std::string> open(const std::filesystem::path& path,
                                                               std::uintmax_t maxBytes);

    MappedFile(MappedFile&& other) noexcept;
    MappedFile& operator=(MappedFile&& other) noexcept;
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;
    ~MappedFile();

    std::string_view text() const { return {static_cast<const char*>(address_), size_}; }

    // From now on a mapping stays in place when its file is let go, until the
    // process ends: for a program that ends within moments of reading, where
    // taking a mapping down costs more than the whole read (the end of the
    // process takes every mapping down at once).
    static void leaveMappingsToTheEnd();

private:
    MappedFile(void* address, std::size_t size) : address_(address), size_(size) {}

    void* address_ = nullptr;
    std::size_t size_ = 0;
};

} // namespace Support
