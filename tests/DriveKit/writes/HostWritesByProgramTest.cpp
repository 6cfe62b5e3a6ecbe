// Writes by program on this computer: real processes of the test's own user
// write, the host's process table reads them, and Linux's rules file them:
// a program from /usr/bin and one from a folder of the user's own each get
// their own row, named by their file; kernel threads and another user's
// processes stay the system's. Runs as root (as CI does) and as an ordinary
// user; the other user's writer needs root to be started, and an ordinary
// user cannot read another user's counters at all, so their writes reach the
// system's share only through the drive's own count.
#include "DriveKit/writes/ProcessWritesReader.h"
#include "DriveKit/writes/WriteLedger.h"
#include "DriveKit/writes/WriteOwner.h"
#include "Platform/Machine.h"
#include "Platform/processes/HostProcessTable.h"
#include "Platform/processes/ProgramLocations.h"

#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <grp.h>
#include <optional>
#include <thread>
#include <linux/magic.h>
#include <sys/statfs.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace DriveKit;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

constexpr std::uint64_t mebibyte = 1024 * 1024;

// A dd that copies what it is fed through a pipe into a file, one block at a
// time, and is asked for one block more than it will be fed: once it has
// written everything, it waits, alive, for the pipe to close.
class Writer {
public:
    Writer(const fs::path& program, const fs::path& target, std::uint64_t megabytes, std::optional<uid_t> user = {})
        : megabytes_(megabytes)
    {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("no pipe");
        const std::string of = "of=" + target.string();
        const std::string count = "count=" + std::to_string(megabytes + 1);
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(fds[0], STDIN_FILENO);
            const int null = ::open("/dev/null", O_WRONLY);
            if (null >= 0) ::dup2(null, STDERR_FILENO);
            if (user) {
                if (::setgroups(0, nullptr) != 0 || ::setgid(*user) != 0 || ::setuid(*user) != 0) ::_exit(126);
            }
            ::execl(program.c_str(), "dd", of.c_str(), "bs=1M", count.c_str(), "iflag=fullblock", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(fds[0]);
        feed_ = fds[1];
    }
    ~Writer()
    {
        if (feed_ >= 0) ::close(feed_);
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    pid_t pid() const { return pid_; }

    // Feeds every block, then waits until the kernel counts them as written.
    void feedAndWait(const Platform::HostProcessTable& table)
    {
        const std::string block(mebibyte, 'p');
        for (std::uint64_t i = 0; i < megabytes_; ++i) {
            for (std::size_t done = 0; done < block.size();) {
                const ssize_t put = ::write(feed_, block.data() + done, block.size() - done);
                if (put < 0 && errno == EINTR) continue;
                ASSERT_GT(put, 0) << "the writer stopped reading";
                done += static_cast<std::size_t>(put);
            }
        }
        // Bounded: a writer that never gets there fails the test instead of holding it.
        const auto deadline = std::chrono::steady_clock::now() + 120s;
        while (table.bytesWritten(pid_).value_or(0) < megabytes_ * mebibyte) {
            ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the writer did not write what it was fed";
            std::this_thread::sleep_for(20ms);
        }
    }

private:
    std::uint64_t megabytes_;
    pid_t pid_ = -1;
    int feed_ = -1;
};

// A folder on a disk: the kernel counts no bytes written to a file system in
// memory (tmpfs), which has nothing to write back.
std::optional<fs::path> diskFolder(const std::vector<fs::path>& candidates)
{
    for (const auto& folder : candidates) {
        struct statfs info {};
        if (::statfs(folder.c_str(), &info) != 0) continue;
        if (info.f_type == TMPFS_MAGIC || info.f_type == RAMFS_MAGIC) continue;
        if (::access(folder.c_str(), W_OK | X_OK) == 0) return folder;
    }
    return std::nullopt;
}

// The processes of a snapshot this test started. Every other process of the
// user (as root: everyone else's root processes, a dd run as a speed
// reference among them) writes into the same rows whenever it likes, so the
// rows are filed from the test's own writers alone.
std::vector<ProcessWrites> startedHere(const std::vector<ProcessWrites>& snapshot, const std::vector<pid_t>& pids)
{
    std::vector<ProcessWrites> mine;
    for (const auto& process : snapshot) {
        if (std::find(pids.begin(), pids.end(), process.pid) != pids.end()) mine.push_back(process);
    }
    return mine;
}

} // namespace

TEST(HostWritesByProgram, TheUsersProgramsHaveTheirOwnRowsTheSystemKeepsTheRest)
{
    TestSupport::TemporaryFolder temporary;
    const char* home = std::getenv("HOME");
    const auto disk = diskFolder({temporary.path(), home ? fs::path(home) : fs::path()});
    if (!disk) GTEST_SKIP() << "no folder on a disk to write to (the temporary folder and home are in memory)";
    const fs::path folder = *disk / ("pelloran-writes-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    struct Remove {
        fs::path folder;
        ~Remove() { fs::remove_all(folder); }
    } removeAfter{folder};
    // A program of the user's own, outside every system folder.
    const fs::path ownProgram = temporary / "pelloran-test-writer";
    fs::copy_file("/usr/bin/dd", ownProgram);
    fs::permissions(ownProgram, fs::perms::owner_all);

    auto opened = Platform::HostProcessTable::open();
    ASSERT_TRUE(opened.ok()) << opened.error();
    const auto& table = *opened.value();
    const ProcessWritesReader reader(table);
    const auto locations = Platform::programLocationsFor(Platform::Machine::host());
    WriteLedger ledger(locations);

    // The first reading's date lies a little before it: start times are
    // measured from a boot time of whole seconds.
    const auto first = Support::SystemClock::shared().now() - 2s;
    const auto before = reader.snapshot();

    Writer dd("/usr/bin/dd", folder / "dd.out", 200);
    Writer own(ownProgram, folder / "own.out", 20);
    // As root, a dd of another user (nobody) writes into the test's own
    // temporary folder, opened to it for the test.
    std::optional<Writer> other;
    if (::geteuid() == 0 && *disk == temporary.path()) {
        fs::permissions(temporary.path(), fs::perms::others_exec, fs::perm_options::add);
        fs::permissions(folder, fs::perms::all);
        other.emplace("/usr/bin/dd", folder / "other.out", 40, 65534);
    }
    std::vector<pid_t> writers{dd.pid(), own.pid()};
    if (other) writers.push_back(other->pid());
    // Before they started no writer is listed (an earlier process that had a
    // writer's id has another start, which the ledger tells apart).
    EXPECT_FALSE(ledger.take({first, startedHere(before, writers), std::nullopt}));
    dd.feedAndWait(table);
    own.feedAndWait(table);
    if (other) other->feedAndWait(table);

    const auto second = reader.snapshot();
    const auto interval = ledger.take({Support::SystemClock::shared().now(), startedHere(second, writers), std::nullopt});
    ASSERT_TRUE(interval);
    const auto bytesOf = [&](const WriteOwner& owner) {
        const auto found = interval->byOwner.find(owner);
        return found == interval->byOwner.end() ? std::uint64_t{0} : found->second;
    };

    // dd from /usr/bin is the user's own row, named "dd"; the other user's dd adds nothing to it.
    const auto ddRow = WriteOwner::tool("/usr/bin/dd");
    EXPECT_GE(bytesOf(ddRow), 200 * mebibyte);
    EXPECT_LT(bytesOf(ddRow), 216 * mebibyte) << "the user's dd alone, not the other user's";
    EXPECT_EQ(ddRow.fileName(), "dd");
    const auto ownRow = WriteOwner::tool(ownProgram.string());
    EXPECT_GE(bytesOf(ownRow), 20 * mebibyte);
    EXPECT_EQ(ownRow.fileName(), "pelloran-test-writer");
    if (other) {
        EXPECT_GE(bytesOf(WriteOwner::system()), 40 * mebibyte) << "another user's writes are the system's";
    }

    // A kernel thread (kthreadd, listed where its counter is readable: by
    // root) runs no program, so it is never a program's row: its writes are
    // the system's.
    for (const auto& process : second) {
        if (process.pid != 2) continue;
        EXPECT_EQ(process.path, "") << "kthreadd";
        EXPECT_EQ(WriteOwner::ofProcess(process.path, process.user, *locations), WriteOwner::system()) << "kthreadd";
    }
}
