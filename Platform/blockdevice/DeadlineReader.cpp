#include "Platform/blockdevice/DeadlineReader.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace Platform {

// Memory the reader reads into: aligned, and kept for the next read once a read is done with it.
struct DeadlineReader::ReadMemory {
    struct Free {
        void operator()(std::uint8_t* memory) const { std::free(memory); }
    };
    std::unique_ptr<std::uint8_t, Free> bytes;
    std::size_t capacity = 0;
};

struct DeadlineReader::Request {
    ReadMemory memory;
    std::size_t length = 0;
    std::uint64_t offset = 0;
    // Set by the caller when it stopped waiting; read by the thread between reads.
    std::atomic<bool> abandoned{false};
    // The rest is guarded by Shared::mutex.
    bool done = false;
    std::size_t bytesRead = 0;
    int error = 0; // errno of a failed read
};

struct DeadlineReader::Shared {
    Shared(ReadAt read, std::size_t memoryAlignment) : readAt(std::move(read)), alignment(memoryAlignment) {}

    const ReadAt readAt;
    const std::size_t alignment;

    std::mutex mutex; // guards everything below and the requests' results
    std::condition_variable changed;
    std::shared_ptr<Request> waiting; // given, not yet taken by the thread
    std::shared_ptr<Request> running; // taken by the thread, not yet back
    ReadMemory spare;                 // memory of a finished read, for the next one
    bool closing = false;

    // Keeps the larger of the two as the spare.
    void keep(ReadMemory memory)
    {
        if (memory.capacity > spare.capacity) spare = std::move(memory);
    }
};

DeadlineReader::DeadlineReader(ReadAt readAt, std::size_t alignment)
    : shared_(std::make_shared<Shared>(std::move(readAt), std::max<std::size_t>(alignment, alignof(std::max_align_t))))
{
}

DeadlineReader::~DeadlineReader()
{
    bool outstanding = false;
    {
        std::lock_guard lock(shared_->mutex);
        shared_->closing = true;
        if (shared_->waiting) shared_->waiting->abandoned = true;
        shared_->waiting.reset();
        outstanding = shared_->running != nullptr;
    }
    shared_->changed.notify_all();
    if (!thread_.joinable()) return;
    // A read still out may never come back: the thread, which shares the
    // state, ends on its own once it does.
    if (outstanding) thread_.detach();
    else thread_.join();
}

bool DeadlineReader::hasReadOutstanding() const
{
    std::lock_guard lock(shared_->mutex);
    return shared_->running != nullptr;
}

void DeadlineReader::work(const std::shared_ptr<Shared>& shared)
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
            const std::int64_t got =
                shared->readAt(request->memory.bytes.get() + done, request->length - done, request->offset + done);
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
        if (request->abandoned) shared->keep(std::move(request->memory));
        shared->changed.notify_all();
        if (shared->closing) return;
    }
}

Support::Result<std::size_t, DeadlineReader::Failure> DeadlineReader::read(std::span<std::uint8_t> into,
                                                                           std::uint64_t offset,
                                                                           std::chrono::nanoseconds limit)
{
    using Kind = Failure::Kind;
    if (into.empty()) return std::size_t{0};
    const auto deadline = std::chrono::steady_clock::now() + std::max(limit, std::chrono::nanoseconds(0));

    auto request = std::make_shared<Request>();
    request->length = into.size();
    request->offset = offset;
    {
        std::unique_lock lock(shared_->mutex);
        if (shared_->spare.capacity >= into.size()) {
            request->memory = std::move(shared_->spare);
            shared_->spare = {};
        }
    }
    if (!request->memory.bytes) {
        const std::size_t alignment = shared_->alignment;
        const std::size_t rounded = (into.size() + alignment - 1) / alignment * alignment;
        auto* memory = static_cast<std::uint8_t*>(std::aligned_alloc(alignment, rounded));
        if (!memory) return Support::failure(Failure{Kind::noMemory, ENOMEM});
        request->memory.bytes.reset(memory);
        request->memory.capacity = rounded;
    }
    if (!thread_.joinable()) {
        try {
            thread_ = std::thread([shared = shared_] { work(shared); });
        } catch (const std::system_error& error) {
            return Support::failure(Failure{Kind::failed, error.code().value()});
        }
    }

    std::unique_lock lock(shared_->mutex);
    shared_->waiting = request;
    shared_->changed.notify_all();
    if (!shared_->changed.wait_until(lock, deadline, [&] { return request->done; })) {
        request->abandoned = true;
        if (shared_->waiting == request) {
            // Never started: an earlier read is still out. Its memory is free again.
            shared_->waiting.reset();
            shared_->keep(std::move(request->memory));
        }
        return Support::failure(Failure{Kind::timedOut, ETIMEDOUT});
    }
    ReadMemory memory = std::move(request->memory);
    const std::size_t bytesRead = request->bytesRead;
    const int error = request->error;
    lock.unlock();

    const bool whole = error == 0 && bytesRead == into.size();
    if (whole) std::memcpy(into.data(), memory.bytes.get(), bytesRead);
    {
        std::lock_guard relock(shared_->mutex);
        shared_->keep(std::move(memory));
    }
    if (error != 0) return Support::failure(Failure{Kind::failed, error});
    if (!whole) return Support::failure(Failure{Kind::endedEarly, 0});
    return bytesRead;
}

} // namespace Platform
