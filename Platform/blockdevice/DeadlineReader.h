#pragma once

#include "Support/Result.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <thread>

namespace Platform {

// Positional reads whose caller waits no longer than its time limit.
//
// A read of a disk that has stopped answering can sleep in the kernel far
// beyond any limit: an NVMe, virtio or MMC read waits uninterruptibly until the
// driver gives up, which may take minutes, or never happen. No signal takes
// such a read back. So each read runs on a thread of the reader's own, into
// memory of the reader's own, and the caller waits at most its limit; a read
// that has not come back by then ends for the caller as timed out, and the
// memory it reads into stays with the reader until the kernel is done with it.
// The caller's buffer is written only on the caller's thread, before `read`
// returns, and only with the data of a read that finished.
//
// Why not io_uring with a linked time-out: the time-out cancels only a read
// the block layer has not yet handed to the device; once it has, the cancel
// answers -EALREADY and the read completes only when the device answers, so
// the caller's memory would stay lent past the limit all the same. And
// io_uring is switched off on many systems (kernel.io_uring_disabled, the
// seccomp profiles of containers), which would need this path anyway: one way
// that works everywhere is one way tested everywhere.
//
// One caller at a time; `read` is not to be called from two threads at once.
class DeadlineReader {
public:
    // One positional read: the bytes read (0 at the end), or −errno.
    using ReadAt = std::function<std::int64_t(std::uint8_t* into, std::size_t bytes, std::uint64_t offset)>;

    struct Failure {
        enum class Kind {
            timedOut,   // the read did not come back within the limit
            failed,     // the read failed with `error`
            endedEarly, // the file or device ended before every byte was read
            noMemory,   // no memory for the read
        };
        Kind kind = Kind::failed;
        int error = 0; // the errno of a failed read
    };

    // `alignment` (a power of two) is that of the reader's own memory, as direct I/O needs it.
    DeadlineReader(ReadAt readAt, std::size_t alignment);
    // Returns at once, even while a read is still out: the reader's thread then
    // ends, and lets go of `readAt` and of the memory, when that read comes back.
    ~DeadlineReader();
    DeadlineReader(const DeadlineReader&) = delete;
    DeadlineReader& operator=(const DeadlineReader&) = delete;

    // Reads into.size() bytes at `offset` (as many reads as it takes), waiting
    // at most `limit` in all, a wait for an earlier read that timed out and has
    // not come back included: the reader sends one read at a time.
    Support::Result<std::size_t, Failure> read(std::span<std::uint8_t> into, std::uint64_t offset,
                                               std::chrono::nanoseconds limit);

    // True while a read that timed out has not come back.
    bool hasReadOutstanding() const;

private:
    struct ReadMemory;
    struct Shared;
    struct Request;
    static void work(const std::shared_ptr<Shared>& shared);

    std::shared_ptr<Shared> shared_;
    std::thread thread_;
};

} // namespace Platform
