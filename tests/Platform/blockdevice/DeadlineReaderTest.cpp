#include "Platform/blockdevice/DeadlineReader.h"

#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <optional>
#include <mutex>
#include <thread>
#include <vector>

using Platform::DeadlineReader;
using Kind = DeadlineReader::Failure::Kind;
using Bytes = std::vector<std::uint8_t>;
using namespace std::chrono_literals;

namespace {

// A disk of 1 MiB whose byte at offset i is i mod 251, read through
// `readAt`; reads at `stallFrom` or beyond block until `release` (as a read of
// a disk that stopped answering sleeps in the kernel), then fill what they
// were given with 0x55 and answer.
class Disk : public std::enable_shared_from_this<Disk> {
public:
    static constexpr std::uint64_t size = 1 << 20;

    std::uint64_t stallFrom = ~std::uint64_t{0}; // none
    std::size_t pieceBytes = size; // the most one read answers
    int failWith = 0;              // errno every read fails with; 0: none
    int interruptions = 0;         // reads that fail with EINTR first

    DeadlineReader::ReadAt readAt()
    {
        // The reader's thread may outlive the test's hold on the disk: it keeps one of its own.
        return [this, self = shared_from_this()](std::uint8_t* into, std::size_t bytes,
                                                 std::uint64_t offset) -> std::int64_t {
            calls++;
            if (offset >= stallFrom) {
                std::unique_lock lock(mutex_);
                stalled_++;
                changed_.notify_all();
                changed_.wait(lock, [&] { return released_; });
                std::memset(into, 0x55, bytes);
                return static_cast<std::int64_t>(bytes);
            }
            if (interruptions > 0) {
                --interruptions;
                return -EINTR;
            }
            if (failWith != 0) return -failWith;
            if (offset >= size) return 0;
            const auto count = std::min<std::uint64_t>({bytes, pieceBytes, size - offset});
            for (std::uint64_t i = 0; i < count; ++i) into[i] = static_cast<std::uint8_t>((offset + i) % 251);
            return static_cast<std::int64_t>(count);
        };
    }

    void release()
    {
        std::lock_guard lock(mutex_);
        released_ = true;
        changed_.notify_all();
    }

    // Waits (a few seconds at most) until `count` reads are stalled.
    bool waitForStalled(int count)
    {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, 5s, [&] { return stalled_ >= count; });
    }

    std::atomic<int> calls{0};

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool released_ = false;
    int stalled_ = 0;
};

bool holdsDiskBytes(const Bytes& bytes, std::uint64_t offset)
{
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] != static_cast<std::uint8_t>((offset + i) % 251)) return false;
    }
    return true;
}

// Far beyond any limit the tests give: reaching it means the reader waited for a stalled read.
constexpr auto stuck = 10s;

} // namespace

TEST(DeadlineReader, ReadsWholeRangesAndTellsHowReadsFail)
{
    struct Case {
        const char* name;
        std::size_t pieceBytes;
        int failWith;
        int interruptions;
        std::uint64_t offset;
        std::size_t length;
        std::optional<Kind> failure;
        int error;
    };
    const Case cases[] = {
        {"one read", Disk::size, 0, 0, 4096, 65536, std::nullopt, 0},
        {"short answers are read on", 1000, 0, 0, 512, 8192, std::nullopt, 0},
        {"an interrupted read is sent again", Disk::size, 0, 2, 0, 4096, std::nullopt, 0},
        {"an error of the device", Disk::size, EIO, 0, 0, 4096, Kind::failed, EIO},
        {"the device is gone", Disk::size, ENODEV, 0, 0, 4096, Kind::failed, ENODEV},
        {"the end comes first", Disk::size, 0, 0, Disk::size - 1024, 4096, Kind::endedEarly, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto disk = std::make_shared<Disk>();
        disk->pieceBytes = c.pieceBytes;
        disk->failWith = c.failWith;
        disk->interruptions = c.interruptions;
        DeadlineReader reader(disk->readAt(), 4096);
        Bytes into(c.length, 0xAA);
        const auto read = reader.read(into, c.offset, 5s);
        if (!c.failure) {
            ASSERT_TRUE(read.ok());
            EXPECT_EQ(*read, c.length);
            EXPECT_TRUE(holdsDiskBytes(into, c.offset));
        } else {
            ASSERT_FALSE(read.ok());
            EXPECT_EQ(read.error().kind, *c.failure);
            EXPECT_EQ(read.error().error, c.error);
            EXPECT_EQ(into, Bytes(c.length, 0xAA)) << "a failed read leaves the buffer as it was";
        }
    }
}

TEST(DeadlineReader, AStalledReadTimesOutAndNeverWritesTheCallersBufferLater)
{
    const auto disk = std::make_shared<Disk>();
    disk->stallFrom = 512 * 1024;
    DeadlineReader reader(disk->readAt(), 4096);

    Bytes first(65536, 0xAA);
    const auto started = std::chrono::steady_clock::now();
    const auto stalled = reader.read(first, 512 * 1024, 100ms);
    EXPECT_LT(std::chrono::steady_clock::now() - started, stuck);
    ASSERT_FALSE(stalled.ok());
    EXPECT_EQ(stalled.error().kind, Kind::timedOut);
    EXPECT_EQ(stalled.error().error, ETIMEDOUT);
    ASSERT_TRUE(disk->waitForStalled(1));
    EXPECT_TRUE(reader.hasReadOutstanding());

    // One read at a time: the next waits for the stalled one within its own limit, and is not sent.
    Bytes second(4096, 0xBB);
    const auto waited = reader.read(second, 0, 100ms);
    ASSERT_FALSE(waited.ok());
    EXPECT_EQ(waited.error().kind, Kind::timedOut);
    EXPECT_EQ(disk->calls, 1);

    // The stalled read comes back and fills its memory, which is not the caller's.
    disk->release();
    for (int i = 0; i < 500 && reader.hasReadOutstanding(); ++i) std::this_thread::sleep_for(10ms);
    EXPECT_FALSE(reader.hasReadOutstanding());
    EXPECT_EQ(first, Bytes(65536, 0xAA));
    EXPECT_EQ(second, Bytes(4096, 0xBB));

    // The disk answers again: reads work, the memory of the late read reused.
    Bytes third(65536, 0);
    const auto read = reader.read(third, 8192, 5s);
    ASSERT_TRUE(read.ok());
    EXPECT_TRUE(holdsDiskBytes(third, 8192));
}

TEST(DeadlineReader, GoesAwayAtOnceWhileAReadIsStillOut)
{
    auto disk = std::make_shared<Disk>();
    disk->stallFrom = 0;
    auto reader = std::make_unique<DeadlineReader>(disk->readAt(), 4096);
    Bytes into(4096, 0xAA);
    EXPECT_EQ(reader->read(into, 0, 50ms).error().kind, Kind::timedOut);
    ASSERT_TRUE(disk->waitForStalled(1));

    const auto started = std::chrono::steady_clock::now();
    reader.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - started, stuck);

    // The read comes back later, into the reader's memory; then its thread ends and lets go of the disk.
    const std::weak_ptr<Disk> held = disk;
    disk->release();
    disk.reset();
    for (int i = 0; i < 500 && !held.expired(); ++i) std::this_thread::sleep_for(10ms);
    EXPECT_TRUE(held.expired());
    EXPECT_EQ(into, Bytes(4096, 0xAA));
}

namespace {

std::shared_ptr<const int> owned(int fd)
{
    return std::shared_ptr<const int>(new int(fd), [](const int* held) {
        ::close(*held);
        delete held;
    });
}

} // namespace

TEST(DeadlineReader, BothEnginesReadAFile)
{
    TestSupport::TemporaryFolder folder;
    std::string contents(1 << 20, '\0');
    for (std::size_t i = 0; i < contents.size(); ++i) contents[i] = static_cast<char>(i % 251);
    TestSupport::writeFile(folder / "disk.img", contents);
    for (const auto engine : {DeadlineReader::Engine::ring, DeadlineReader::Engine::thread}) {
        DeadlineReader reader(owned(::open((folder / "disk.img").c_str(), O_RDONLY | O_CLOEXEC)), 4096, engine);
        SCOPED_TRACE(reader.engine() == DeadlineReader::Engine::ring ? "ring" : "thread");
        // Read after read, each into the memory the one before gave back.
        for (const std::uint64_t offset : {8192u, 73728u, 139264u, 4096u}) {
            Bytes into(65536);
            const auto read = reader.read(into, offset, 5s);
            ASSERT_TRUE(read.ok()) << read.error().error;
            EXPECT_EQ(*read, into.size());
            EXPECT_TRUE(holdsDiskBytes(into, offset)) << offset;
        }
        Bytes beyond(4096, 0xAA);
        const auto late = reader.read(beyond, (1 << 20) - 1024, 5s);
        ASSERT_FALSE(late.ok());
        EXPECT_EQ(late.error().kind, Kind::endedEarly);
        EXPECT_EQ(beyond, Bytes(4096, 0xAA));
    }
}

TEST(DeadlineReader, AReadTheKernelHoldsTimesOutAndItsLateDataNeverReachTheCaller)
{
    // A pipe with nothing in it: the read waits in the kernel until data come,
    // as a read of a disk that stopped answering does.
    int pipeEnds[2];
    ASSERT_EQ(::pipe2(pipeEnds, O_CLOEXEC), 0);
    const auto writeEnd = owned(pipeEnds[1]);
    DeadlineReader reader(owned(pipeEnds[0]), 4096);
    if (reader.engine() != DeadlineReader::Engine::ring) {
        GTEST_SKIP() << "io_uring is switched off here; the thread engine's stalled reads are tried above";
    }
    Bytes into(4096, 0xAA);
    const auto started = std::chrono::steady_clock::now();
    const auto stalled = reader.read(into, 0, 100ms);
    EXPECT_LT(std::chrono::steady_clock::now() - started, stuck);
    ASSERT_FALSE(stalled.ok());
    EXPECT_EQ(stalled.error().kind, Kind::timedOut);
    EXPECT_TRUE(reader.hasReadOutstanding());

    // The data come: they land in the reader's memory, not the caller's.
    const std::string late(4096, '\x55');
    ASSERT_EQ(::write(*writeEnd, late.data(), late.size()), static_cast<ssize_t>(late.size()));
    for (int i = 0; i < 500 && reader.hasReadOutstanding(); ++i) std::this_thread::sleep_for(10ms);
    EXPECT_FALSE(reader.hasReadOutstanding());
    EXPECT_EQ(into, Bytes(4096, 0xAA));

    // The next read gets the next data.
    const std::string next(4096, '\x33');
    ASSERT_EQ(::write(*writeEnd, next.data(), next.size()), static_cast<ssize_t>(next.size()));
    const auto read = reader.read(into, 0, 5s);
    ASSERT_TRUE(read.ok()) << read.error().error;
    EXPECT_EQ(into, Bytes(4096, 0x33));

    // Going away with a read still out returns at once; the read's memory stays with it.
    Bytes last(4096, 0xAA);
    {
        DeadlineReader leaving(owned(::dup(pipeEnds[0])), 4096);
        EXPECT_EQ(leaving.read(last, 0, 50ms).error().kind, Kind::timedOut);
    }
    ASSERT_EQ(::write(*writeEnd, late.data(), late.size()), static_cast<ssize_t>(late.size()));
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(last, Bytes(4096, 0xAA));
}
