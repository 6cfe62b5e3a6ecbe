#pragma once

#include "Support/Result.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>

namespace Platform {

class AlignedBuffer;

// Positional reads whose caller waits no longer than its time limit.
//
// A read of a disk that has stopped answering can sleep in the kernel far
// beyond any limit: an NVMe, virtio or MMC read waits uninterruptibly until the
// driver gives up, which may take minutes, or never happen. No signal takes
// such a read back, and no cancel either once the block layer has handed it to
// the device. So every read goes into memory of the reader's own, the caller
// waits at most its limit, and a read that has not come back by then ends for
// the caller as timed out while its memory stays with the reader until the
// kernel is done with it.
//
// The reader lends that memory (`memory`): a caller that reads into it gets
// the data where the disk put them, with no copy (a surface scan reads a whole
// disk this way). It stays the reader's: once a read into it timed out, the
// reader lends other memory. A caller that reads into a buffer of its own gets
// the data copied there, on its own thread, before `read` returns, and only
// from a read that finished: its buffer is never written late.
//
// The memory is aligned for direct I/O and, where the system offers them, made
// of huge pages: the kernel builds each disk request from the physical pages
// behind the memory and cuts it where they break, so memory scattered over
// small pages can reach the disk as more, smaller requests.
//
// Two engines do the waiting:
//  - `ring`: io_uring. The caller submits the read and sleeps in the kernel
//    until it completes or the limit passes, as it would in pread, so a read
//    into lent memory costs no more than pread. No linked time-out: it could
//    only cancel a read the device does not hold yet, which frees nothing
//    sooner than the read's own completion.
//  - `thread`: each read runs on a thread of the reader's own. One hand-over
//    per read more, but it works where io_uring is switched off (the
//    kernel.io_uring_disabled setting, the seccomp profiles of containers).
//
// One caller at a time; `memory` and `read` are not to be called from two
// threads at once.
class DeadlineReader {
public:
    // One positional read: the bytes read (0 at the end), or −errno.
    using ReadAt = std::function<std::int64_t(std::uint8_t* into, std::size_t bytes, std::uint64_t offset)>;

    enum class Engine { ring, thread };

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

    // Reads of the descriptor (kept open as long as a read of it may be out):
    // through io_uring where the system offers it, else on a thread with
    // pread. `engine` chooses one; a ring that cannot be set up falls back to
    // the thread. `alignment` (a power of two) is that of the reader's
    // memory, as direct I/O needs it.
    DeadlineReader(std::shared_ptr<const int> descriptor, std::size_t alignment,
                   std::optional<Engine> engine = std::nullopt);
    // Reads through `readAt`, on a thread of the reader's own.
    DeadlineReader(ReadAt readAt, std::size_t alignment);
    // Returns at once, even while a read is still out: what the read needs
    // (its memory, the descriptor, `readAt`) is let go of when it comes back.
    ~DeadlineReader();
    DeadlineReader(const DeadlineReader&) = delete;
    DeadlineReader& operator=(const DeadlineReader&) = delete;

    // Memory of the reader's own, `bytes` long, lent to the caller to read
    // into; the same memory again while it is large enough and no read into
    // it timed out. Empty when no memory can be had (or `bytes` is 0).
    std::span<std::uint8_t> memory(std::size_t bytes);

    // Reads into.size() bytes at `offset` (as many reads as it takes), waiting
    // at most `limit` in all, a wait for an earlier read that timed out and has
    // not come back included: the reader has one read out at a time. `into`
    // is lent memory (the data land there) or the caller's own (they are
    // copied there).
    Support::Result<std::size_t, Failure> read(std::span<std::uint8_t> into, std::uint64_t offset,
                                               std::chrono::nanoseconds limit);

    // True while a read that timed out has not come back.
    bool hasReadOutstanding();

    Engine engine() const { return ring_ ? Engine::ring : Engine::thread; }

private:
    struct Request;
    struct Shared;
    struct Threaded;
    struct Ring;

    std::unique_ptr<AlignedBuffer> spareOrNew(std::size_t bytes);

    std::size_t alignment_ = 0;
    // The memory lent out and read into; it goes with a read that timed out.
    std::unique_ptr<AlignedBuffer> current_;
    std::unique_ptr<Threaded> threaded_;
    std::unique_ptr<Ring> ring_;
};

} // namespace Platform
