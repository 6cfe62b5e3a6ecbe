#pragma once

#include "Support/Result.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

namespace Pelloran {

// The benchmark's test file, open for reading and writing. Every transfer
// gives the bytes moved or a negative error number (−ENOSPC); interrupted
// calls are repeated inside. A test hands the engine its own file to inject
// failures (a full disk, a short read).
class BenchFile {
public:
    virtual ~BenchFile() = default;

    virtual std::int64_t readAt(std::byte* buffer, std::size_t count, std::int64_t offset) = 0;
    virtual std::int64_t writeAt(const std::byte* buffer, std::size_t count, std::int64_t offset) = 0;
    // Flushes the file to the medium, the drive's own cache included: 0 or an error number.
    virtual int flush() = 0;
    // Drops the page cache of a range (written data only once flushed).
    virtual void dropCache(std::int64_t offset, std::int64_t length) = 0;
    // Tells the system whether the transfers that follow go to scattered
    // places, so it reads no more than asked for into the page cache.
    virtual void adviseRandomAccess(bool random) = 0;
    // Whether transfers bypass the page cache (direct I/O).
    virtual bool isDirect() const = 0;
    // Turns direct I/O on or off for the transfers that follow; false when it cannot.
    virtual bool setDirect(bool direct) = 0;
    // Removes the file from its folder (only the file this object created); errors are ignored.
    virtual void remove() = 0;
};

// Where test files are made.
class BenchStorage {
public:
    virtual ~BenchStorage() = default;

    // Creates a new file named `name` directly in `folder`: exclusively (an
    // existing name, a link included, gives EEXIST), private to the user, with
    // direct I/O when the file system allows it. The error is an error number.
    virtual Support::Result<std::unique_ptr<BenchFile>, int> create(const std::filesystem::path& folder,
                                                                    const std::string& name) = 0;
};

// Files on this computer's file systems. A file it makes is removed by its
// object, at exit and on a termination signal (see TestFileCleanup).
class HostBenchStorage final : public BenchStorage {
public:
    static HostBenchStorage& shared();

    Support::Result<std::unique_ptr<BenchFile>, int> create(const std::filesystem::path& folder,
                                                            const std::string& name) override;
};

} // namespace Pelloran
