#include "Platform/blockdevice/DeadlineReader.h"
#include "Platform/blockdevice/HostBlockDevice.h"
#include "Platform/memory/AlignedBuffer.h"

#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <iterator>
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
            lastInto = into;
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
    std::atomic<std::uint8_t*> lastInto{nullptr}; // where the last read was asked to put its data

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

// Memory the reader lends is read into as it is: the data land where the
// caller looks, with no copy, in huge pages where the system has them. A
// buffer of the caller's own gets a copy of a read that finished.
TEST(DeadlineReader, ReadsStraightIntoTheMemoryItLends)
{
    const auto disk = std::make_shared<Disk>();
    DeadlineReader reader(disk->readAt(), 4096);
    const auto lent = reader.memory(512 * 1024);
    ASSERT_EQ(lent.size(), 512u * 1024u);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(lent.data()) % 4096, 0u);
    if (const auto huge = Platform::AlignedBuffer::hugePageBytes(); huge > 0) {
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(lent.data()) % huge, 0u) << "the memory starts on a huge page";
    }

    for (const std::uint64_t offset : {0u, 4096u, 520192u}) {
        const auto into = reader.memory(65536);
        ASSERT_EQ(into.data(), lent.data()) << "the same memory, lent again";
        const auto read = reader.read(into, offset, 5s);
        ASSERT_TRUE(read.ok());
        EXPECT_EQ(disk->lastInto.load(), into.data()) << "read where the caller looks";
        EXPECT_TRUE(holdsDiskBytes(Bytes(into.begin(), into.end()), offset));
    }
    // A part of lent memory is read into in place too.
    const auto part = reader.memory(8192).subspan(4096);
    ASSERT_TRUE(reader.read(part, 12288, 5s).ok());
    EXPECT_EQ(disk->lastInto.load(), part.data());
    EXPECT_TRUE(holdsDiskBytes(Bytes(part.begin(), part.end()), 12288));

    Bytes own(4096, 0xAA);
    ASSERT_TRUE(reader.read(own, 4096, 5s).ok());
    EXPECT_NE(disk->lastInto.load(), own.data()) << "the caller's own buffer is not handed to the read";
    EXPECT_TRUE(holdsDiskBytes(own, 4096));
    EXPECT_TRUE(reader.memory(0).empty());
}

// Lent memory that a timed-out read still holds is not lent again: the late
// data land there, never in what the caller reads into next.
TEST(DeadlineReader, AReadThatTimedOutKeepsTheMemoryItWasLent)
{
    const auto disk = std::make_shared<Disk>();
    disk->stallFrom = 512 * 1024;
    DeadlineReader reader(disk->readAt(), 4096);
    const auto first = reader.memory(65536);
    std::memset(first.data(), 0xAA, first.size());
    const auto stalled = reader.read(first, 512 * 1024, 100ms);
    ASSERT_FALSE(stalled.ok());
    EXPECT_EQ(stalled.error().kind, Kind::timedOut);
    ASSERT_TRUE(disk->waitForStalled(1));

    const auto second = reader.memory(65536);
    ASSERT_EQ(second.size(), 65536u);
    EXPECT_NE(second.data(), first.data()) << "the held memory is not lent again";
    std::memset(second.data(), 0xBB, second.size());
    disk->release();
    for (int i = 0; i < 500 && reader.hasReadOutstanding(); ++i) std::this_thread::sleep_for(10ms);
    EXPECT_FALSE(reader.hasReadOutstanding());
    EXPECT_EQ(Bytes(second.begin(), second.end()), Bytes(65536, 0xBB)) << "the late data went to the held memory";

    const auto read = reader.read(second, 8192, 5s);
    ASSERT_TRUE(read.ok());
    EXPECT_TRUE(holdsDiskBytes(Bytes(second.begin(), second.end()), 8192));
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
        // And into the memory it lends.
        const auto lent = reader.memory(65536);
        ASSERT_TRUE(reader.read(lent, 139264, 5s).ok());
        EXPECT_TRUE(holdsDiskBytes(Bytes(lent.begin(), lent.end()), 139264));
        Bytes beyond(4096, 0xAA);
        const auto late = reader.read(beyond, (1 << 20) - 1024, 5s);
        ASSERT_FALSE(late.ok());
        EXPECT_EQ(late.error().kind, Kind::endedEarly);
        EXPECT_EQ(beyond, Bytes(4096, 0xAA));

        // The system's own refusal comes back as it is.
        DeadlineReader writeOnly(owned(::open((folder / "disk.img").c_str(), O_WRONLY | O_CLOEXEC)), 4096, engine);
        Bytes refused(4096, 0xAA);
        const auto failed = writeOnly.read(refused, 0, 5s);
        ASSERT_FALSE(failed.ok());
        EXPECT_EQ(failed.error().kind, Kind::failed);
        EXPECT_EQ(failed.error().error, EBADF);
        EXPECT_EQ(refused, Bytes(4096, 0xAA));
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

    // One read out at a time: the next waits, within its own limit, for the
    // held one to come back, and is not sent meanwhile.
    Bytes second(4096, 0xBB);
    const auto waited = reader.read(second, 0, 100ms);
    ASSERT_FALSE(waited.ok());
    EXPECT_EQ(waited.error().kind, Kind::timedOut);

    // The data come: they land in the reader's memory, not the caller's, and
    // the held read was the only one out (a second would still wait for data).
    const std::string late(4096, '\x55');
    ASSERT_EQ(::write(*writeEnd, late.data(), late.size()), static_cast<ssize_t>(late.size()));
    for (int i = 0; i < 500 && reader.hasReadOutstanding(); ++i) std::this_thread::sleep_for(10ms);
    EXPECT_FALSE(reader.hasReadOutstanding());
    EXPECT_EQ(into, Bytes(4096, 0xAA));
    EXPECT_EQ(second, Bytes(4096, 0xBB));

    // The next read gets the next data.
    const std::string next(4096, '\x33');
    ASSERT_EQ(::write(*writeEnd, next.data(), next.size()), static_cast<ssize_t>(next.size()));
    const auto read = reader.read(into, 0, 5s);
    ASSERT_TRUE(read.ok()) << read.error().error;
    EXPECT_EQ(into, Bytes(4096, 0x33));

    // Going away with a read still out returns at once; the read's memory stays with it.
    Bytes last(4096, 0xAA);
    auto leaving = std::make_unique<DeadlineReader>(owned(::dup(pipeEnds[0])), 4096);
    EXPECT_EQ(leaving->read(last, 0, 50ms).error().kind, Kind::timedOut);
    const auto leavingAt = std::chrono::steady_clock::now();
    leaving.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - leavingAt, stuck);
    ASSERT_EQ(::write(*writeEnd, late.data(), late.size()), static_cast<ssize_t>(late.size()));
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(last, Bytes(4096, 0xAA));
}

namespace {

// Runs `work` on a thread of its own on which io_uring cannot be set up, as
// under the seccomp profiles of container runtimes (which answer ENOSYS or
// EPERM). A seccomp filter holds for the thread that sets it and the threads
// it starts, so the rest of the test program keeps io_uring. False when the
// filter cannot be set here.
bool withoutIoUring(const std::function<void()>& work)
{
#if defined(__x86_64__)
    constexpr std::uint32_t architecture = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
    constexpr std::uint32_t architecture = AUDIT_ARCH_AARCH64;
#else
    return false;
#endif
    bool filtered = false;
    std::thread([&] {
        sock_filter filter[] = {
            BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, architecture, 1, 0),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
            BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_io_uring_setup, 0, 1),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (ENOSYS & SECCOMP_RET_DATA)),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        };
        const sock_fprog program{static_cast<unsigned short>(std::size(filter)), filter};
        if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) return;
        if (::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0) return;
        filtered = true;
        work();
    }).join();
    return filtered;
}

} // namespace

TEST(DeadlineReader, WithoutIoUringReadsGoThroughTheThreadAndStillEndAtTheirLimit)
{
    TestSupport::TemporaryFolder folder;
    std::string contents(1 << 20, '\0');
    for (std::size_t i = 0; i < contents.size(); ++i) contents[i] = static_cast<char>(i % 251);
    TestSupport::writeFile(folder / "disk.img", contents);

    const bool ran = withoutIoUring([&] {
        // A reader of a descriptor asks for the ring first and falls back.
        DeadlineReader reader(owned(::open((folder / "disk.img").c_str(), O_RDONLY | O_CLOEXEC)), 4096);
        EXPECT_EQ(reader.engine(), DeadlineReader::Engine::thread);
        Bytes into(65536);
        const auto read = reader.read(into, 73728, 5s);
        ASSERT_TRUE(read.ok()) << read.error().error;
        EXPECT_TRUE(holdsDiskBytes(into, 73728));

        // A stalled read on the fallback still ends at its limit, and the
        // reader goes away at once while the read is held.
        const auto disk = std::make_shared<Disk>();
        disk->stallFrom = 0;
        auto stalling = std::make_unique<DeadlineReader>(disk->readAt(), 4096);
        Bytes held(4096, 0xAA);
        const auto started = std::chrono::steady_clock::now();
        const auto stalled = stalling->read(held, 0, 100ms);
        ASSERT_FALSE(stalled.ok());
        EXPECT_EQ(stalled.error().kind, Kind::timedOut);
        stalling.reset();
        EXPECT_LT(std::chrono::steady_clock::now() - started, stuck);
        disk->release();

        // A disk (here a file) opened without io_uring reads as before.
        auto opened = Platform::HostBlockDevice::openPath(folder / "disk.img");
        ASSERT_TRUE(opened.ok()) << opened.error().description;
        auto& device = *opened.value();
        const auto blockSize = device.blockSize();
        const std::uint64_t lba = 65536 / blockSize;
        Bytes block(16, 0);
        block[0] = 0x88; // READ (16)
        for (int i = 0; i < 8; ++i) block[static_cast<std::size_t>(9 - i)] = static_cast<std::uint8_t>(lba >> (8 * i));
        block[13] = 2;
        Bytes data(2 * blockSize);
        const auto answer = device.execute(block, data, 10);
        ASSERT_TRUE(answer.ok()) << answer.error().description;
        EXPECT_TRUE(holdsDiskBytes(data, 65536));
    });
    if (!ran) GTEST_SKIP() << "no seccomp filter can be set here to switch io_uring off";
}
