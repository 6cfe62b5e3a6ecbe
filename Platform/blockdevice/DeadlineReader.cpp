#include "Platform/blockdevice/DeadlineReader.h"

#include "Platform/memory/AlignedBuffer.h"

#include <liburing.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <limits>
#include <mutex>
#include <system_error>
#include <thread>
#include <unordered_map>

namespace Platform {

namespace {

using Kind = DeadlineReader::Failure::Kind;
using Memory = std::unique_ptr<AlignedBuffer>;

Support::Unexpected<DeadlineReader::Failure> readFailure(Kind kind, int error = 0)
{
    return Support::failure(DeadlineReader::Failure{kind, error});
}

std::size_t usableAlignment(std::size_t alignment) { return std::max<std::size_t>(alignment, alignof(std::max_align_t)); }

std::size_t capacityOf(const Memory& memory) { return memory ? memory->count() : 0; }
std::uint8_t* bytesOf(const Memory& memory) { return reinterpret_cast<std::uint8_t*>(memory->pointer()); }

// Whether the range lies inside the memory.
bool holds(const Memory& memory, std::span<const std::uint8_t> range)
{
    if (!memory || range.empty()) return false;
    const auto start = reinterpret_cast<std::uintptr_t>(memory->pointer());
    const auto from = reinterpret_cast<std::uintptr_t>(range.data());
    return from >= start && from - start <= memory->count() && range.size() <= memory->count() - (from - start);
}

// Memory for reads of up to `bytes`: whole huge pages where the system offers
// them, so a read of up to a huge page lies in one.
Memory newMemory(std::size_t bytes, std::size_t alignment)
{
    std::size_t count = bytes;
    const std::size_t huge = AlignedBuffer::hugePageBytes();
    if (huge >= alignment && bytes <= std::numeric_limits<std::size_t>::max() - huge) {
        count = (bytes + huge - 1) / huge * huge;
    }
    return AlignedBuffer::make(count, alignment);
}

// Keeps the larger of the two in `spare`.
void keep(Memory memory, Memory& spare)
{
    if (memory && capacityOf(memory) > capacityOf(spare)) spare = std::move(memory);
}

} // namespace

// ---- The thread engine.

struct DeadlineReader::Request {
    Memory memory;                 // the memory read into, the read's own while it is out
    std::uint8_t* target = nullptr; // where in it the read starts
    std::size_t length = 0;
    std::uint64_t offset = 0;
    // Set by the caller when it stopped waiting; read by the thread between reads.
    std::atomic<bool> abandoned{false};
    // The rest is guarded by Shared::mutex.
    bool done = false;
    std::size_t bytesRead = 0;
    int error = 0; // errno of a failed read
};

// What the caller and the reader's thread share; the thread keeps it alive
// while a read is out, after the reader itself is gone.
struct DeadlineReader::Shared {
    explicit Shared(ReadAt read) : readAt(std::move(read)) {}

    const ReadAt readAt;

    std::mutex mutex; // guards everything below and the requests' results
    std::condition_variable changed;
    std::shared_ptr<Request> waiting; // given, not yet taken by the thread
    std::shared_ptr<Request> running; // taken by the thread, not yet back
    Memory spare;                     // memory of a read that came back late, for the next one
    bool closing = false;

    static void work(const std::shared_ptr<Shared>& shared);
};

struct DeadlineReader::Threaded {
    std::shared_ptr<Shared> shared;
    std::thread thread;
};

void DeadlineReader::Shared::work(const std::shared_ptr<Shared>& shared)
{
    std::unique_lock lock(shared->mutex);
    for (;;) {
        shared->changed.wait(lock, [&] { return shared->closing || shared->waiting; });
        if (!shared->waiting) return; // closing
        const std::shared_ptr<Request> request = std::move(shared->waiting);
        shared->running = request;
        lock.unlock();

        std::size_t done = 0;
        int error = 0;
        while (done < request->length && !request->abandoned) {
            const std::int64_t got = shared->readAt(request->target + done, request->length - done, request->offset + done);
            if (got < 0) {
                if (got == -EINTR) continue;
                error = static_cast<int>(-got);
                break;
            }
            if (got == 0) break;
            done += static_cast<std::size_t>(got);
        }

        lock.lock();
        request->done = true;
        request->bytesRead = done;
        request->error = error;
        shared->running.reset();
        // Nobody waits for an abandoned read: its memory is free again.
        if (request->abandoned) keep(std::move(request->memory), shared->spare);
        shared->changed.notify_all();
        if (shared->closing) return;
    }
}

// ---- The io_uring engine.

struct DeadlineReader::Ring {
    io_uring ring{};
    std::shared_ptr<const int> descriptor;
    std::unordered_map<std::uint64_t, Memory> abandoned; // reads that timed out, by their user data
    Memory spare;                                         // memory of a read that came back late
    std::uint64_t nextRead = 1;
    bool isSetUp = false;

    static std::unique_ptr<Ring> open(std::shared_ptr<const int> descriptor)
    {
        auto ring = std::make_unique<Ring>();
        if (io_uring_queue_init(4, &ring->ring, 0) < 0) return nullptr;
        ring->isSetUp = true;
        ring->descriptor = std::move(descriptor);
        return ring;
    }

    Ring() = default;
    Ring(const Ring&) = delete;
    Ring& operator=(const Ring&) = delete;
    // Only a ring that was set up is taken down: the queue's exit closes the
    // ring's descriptor, which in a ring that never was is 0, someone else's.
    ~Ring()
    {
        if (isSetUp) io_uring_queue_exit(&ring);
    }

    // A completion of an abandoned read: its memory is free again.
    void settle(io_uring_cqe* cqe)
    {
        if (const auto entry = abandoned.find(cqe->user_data); entry != abandoned.end()) {
            keep(std::move(entry->second), spare);
            abandoned.erase(entry);
        }
        io_uring_cqe_seen(&ring, cqe);
    }

    void settleReady()
    {
        io_uring_cqe* cqe = nullptr;
        while (io_uring_peek_cqe(&ring, &cqe) == 0) settle(cqe);
    }

    // The next completion, or an error: -ETIME when the deadline passed first.
    int next(io_uring_cqe** cqe, std::chrono::steady_clock::time_point deadline)
    {
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) {
                if (io_uring_peek_cqe(&ring, cqe) == 0) return 0;
                return -ETIME;
            }
            __kernel_timespec wait{};
            wait.tv_sec = left.count() / 1'000'000'000;
            wait.tv_nsec = left.count() % 1'000'000'000;
            const int waited = io_uring_wait_cqe_timeout(&ring, cqe, &wait);
            if (waited == -EINTR) continue;
            return waited;
        }
    }

    // Reads `length` bytes into `target`, which lies in `memory`; a read that
    // does not come back in time takes the memory with it.
    Support::Result<std::size_t, Failure> read(std::uint8_t* target, std::size_t length, std::uint64_t offset,
                                               std::chrono::steady_clock::time_point deadline, Memory& memory)
    {
        // One read out at a time: an earlier one that timed out comes back first.
        io_uring_cqe* cqe = nullptr;
        while (!abandoned.empty()) {
            const int waited = next(&cqe, deadline);
            if (waited == -ETIME) return readFailure(Kind::timedOut, ETIMEDOUT);
            if (waited < 0) return readFailure(Kind::failed, -waited);
            settle(cqe);
        }

        std::size_t done = 0;
        while (done < length) {
            io_uring_sqe* sqe = io_uring_get_sqe(&ring);
            if (!sqe) return readFailure(Kind::failed, EBUSY);
            const std::uint64_t id = nextRead++;
            // A ring read takes at most 2^32 − 1 bytes; a longer range goes in pieces.
            const auto piece = static_cast<unsigned>(std::min<std::size_t>(length - done, std::size_t{1} << 30));
            io_uring_prep_read(sqe, *descriptor, target + done, piece, offset + done);
            io_uring_sqe_set_data64(sqe, id);
            if (const int submitted = io_uring_submit(&ring); submitted < 0) return readFailure(Kind::failed, -submitted);
            int result = 0;
            for (;;) {
                const int waited = next(&cqe, deadline);
                if (waited < 0) {
                    // The read is still out: its memory goes with it until it comes back.
                    abandoned.emplace(id, std::move(memory));
                    if (waited == -ETIME) return readFailure(Kind::timedOut, ETIMEDOUT);
                    return readFailure(Kind::failed, -waited);
                }
                if (cqe->user_data == id) {
                    result = cqe->res;
                    io_uring_cqe_seen(&ring, cqe);
                    break;
                }
                settle(cqe);
            }
            if (result == -EINTR || result == -EAGAIN) continue;
            if (result == 0) return readFailure(Kind::endedEarly);
            if (result < 0) return readFailure(Kind::failed, -result);
            done += static_cast<std::size_t>(result);
        }
        return length;
    }
};

// ---- The reader.

DeadlineReader::DeadlineReader(std::shared_ptr<const int> descriptor, std::size_t alignment,
                               std::optional<Engine> engine)
    : alignment_(usableAlignment(alignment))
{
    if (engine.value_or(Engine::ring) == Engine::ring) ring_ = Ring::open(descriptor);
    if (ring_) return;
    threaded_ = std::make_unique<Threaded>();
    threaded_->shared = std::make_shared<Shared>(
        [descriptor](std::uint8_t* into, std::size_t bytes, std::uint64_t offset) -> std::int64_t {
            const auto got = ::pread(*descriptor, into, bytes, static_cast<off_t>(offset));
            return got < 0 ? -std::int64_t{errno} : std::int64_t{got};
        });
}

DeadlineReader::DeadlineReader(ReadAt readAt, std::size_t alignment)
    : alignment_(usableAlignment(alignment)), threaded_(std::make_unique<Threaded>())
{
    threaded_->shared = std::make_shared<Shared>(std::move(readAt));
}

DeadlineReader::~DeadlineReader()
{
    if (ring_) {
        ring_->settleReady();
        if (ring_->abandoned.empty()) return;
        // Reads still out may write their memory for as long as they take: a
        // thread keeps the ring and the memory until every one has come back.
        try {
            std::thread([ring = std::move(ring_)] {
                io_uring_cqe* cqe = nullptr;
                while (!ring->abandoned.empty()) {
                    const int waited = io_uring_wait_cqe(&ring->ring, &cqe);
                    if (waited == -EINTR) continue;
                    if (waited < 0) {
                        // Nothing more can be learnt of the reads: their memory is never freed.
                        for (auto& [id, memory] : ring->abandoned) (void)memory.release();
                        return;
                    }
                    ring->settle(cqe);
                }
            }).detach();
        } catch (const std::system_error&) {
            // No thread: keep the ring and its memory for the rest of the process.
            (void)ring_.release();
        }
        return;
    }
    const auto& shared = threaded_->shared;
    bool outstanding = false;
    {
        std::lock_guard lock(shared->mutex);
        shared->closing = true;
        if (shared->waiting) shared->waiting->abandoned = true;
        shared->waiting.reset();
        outstanding = shared->running != nullptr;
    }
    shared->changed.notify_all();
    if (!threaded_->thread.joinable()) return;
    // A read still out may never come back: the thread, which shares the
    // state, ends on its own once it does.
    if (outstanding) threaded_->thread.detach();
    else threaded_->thread.join();
}

std::unique_ptr<AlignedBuffer> DeadlineReader::spareOrNew(std::size_t bytes)
{
    Memory spare;
    if (ring_) {
        ring_->settleReady();
        spare = std::move(ring_->spare);
    } else {
        std::lock_guard lock(threaded_->shared->mutex);
        spare = std::move(threaded_->shared->spare);
    }
    if (capacityOf(spare) >= bytes) return spare;
    spare.reset();
    return newMemory(bytes, alignment_);
}

std::span<std::uint8_t> DeadlineReader::memory(std::size_t bytes)
{
    if (bytes == 0) return {};
    if (capacityOf(current_) < bytes) {
        current_.reset();
        current_ = spareOrNew(bytes);
        if (!current_) return {};
    }
    return {bytesOf(current_), bytes};
}

bool DeadlineReader::hasReadOutstanding()
{
    if (ring_) {
        ring_->settleReady();
        return !ring_->abandoned.empty();
    }
    std::lock_guard lock(threaded_->shared->mutex);
    return threaded_->shared->running != nullptr;
}

Support::Result<std::size_t, DeadlineReader::Failure> DeadlineReader::read(std::span<std::uint8_t> into,
                                                                           std::uint64_t offset,
                                                                           std::chrono::nanoseconds limit)
{
    if (into.empty()) return std::size_t{0};
    const auto deadline = std::chrono::steady_clock::now() + std::max(limit, std::chrono::nanoseconds(0));
    // Lent memory is read into as it is; a buffer of the caller's own gets a copy of a read that finished.
    const bool lent = holds(current_, into);
    std::uint8_t* target = into.data();
    if (!lent) {
        const auto staging = memory(into.size());
        if (staging.empty()) return readFailure(Kind::noMemory, ENOMEM);
        target = staging.data();
    }
    const auto copied = [&](Support::Result<std::size_t, Failure> outcome) {
        if (outcome.ok() && !lent) std::memcpy(into.data(), target, into.size());
        return outcome;
    };
    if (ring_) return copied(ring_->read(target, into.size(), offset, deadline, current_));

    const auto& shared = threaded_->shared;
    if (!threaded_->thread.joinable()) {
        try {
            threaded_->thread = std::thread([shared] { Shared::work(shared); });
        } catch (const std::system_error& error) {
            return readFailure(Kind::failed, error.code().value());
        }
    }
    auto request = std::make_shared<Request>();
    request->memory = std::move(current_);
    request->target = target;
    request->length = into.size();
    request->offset = offset;

    std::unique_lock lock(shared->mutex);
    shared->waiting = request;
    shared->changed.notify_all();
    if (!shared->changed.wait_until(lock, deadline, [&] { return request->done; })) {
        request->abandoned = true;
        if (shared->waiting == request) {
            // Never started (an earlier read is still out): its memory was never read into.
            shared->waiting.reset();
            current_ = std::move(request->memory);
        }
        return readFailure(Kind::timedOut, ETIMEDOUT);
    }
    current_ = std::move(request->memory);
    const std::size_t bytesRead = request->bytesRead;
    const int error = request->error;
    lock.unlock();

    if (error != 0) return readFailure(Kind::failed, error);
    if (bytesRead != into.size()) return readFailure(Kind::endedEarly);
    return copied(bytesRead);
}

} // namespace Platform
