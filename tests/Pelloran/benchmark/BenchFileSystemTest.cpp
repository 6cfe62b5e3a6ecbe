/*
 * Runs whole benchmarks on file systems the kernel really mounts and checks what they leave on
 * disk when space runs out, when direct I/O is refused and when the process ends early. Each
 * scenario is a body that inChild runs in a forked child: it returns 0 for a pass and 1 for a
 * failure, and leaves the reason in its message. The parent alone makes the gtest checks, since a
 * check that failed in the child would be lost with it. A body that needs its own volume must call
 * mountPrivately first, because a mount hides whatever the folder held before.
 */
#include "BenchmarkTestSupport.h"

#include "Pelloran/benchmark/SavedBenchmark.h"
#include "Pelloran/benchmark/TestFileCleanup.h"
#include "Support/Logger.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <fstream>

using namespace Pelloran;
using namespace BenchmarkTesting;
namespace fs = std::filesystem;

namespace {

// Differs from the 0 and 1 the bodies return, so expectChildPassed can tell a mount that was not
// allowed from a real failure.
constexpr int skipCode = 77;

struct ChildOutcome {
    // The raw status from waitpid, to be read with WIFEXITED and its kin. The -1 for a missing
    // pipe counts on Linux as neither exited nor signalled, so the checks fail.
    int status = 0;
    std::string message;
};

// Runs the body in a child process, which tells its findings through a pipe;
// a child's mounts, signals and quitting stay its own.
ChildOutcome inChild(const std::function<int(std::string&)>& body)
{
    int channel[2];
    if (::pipe(channel) != 0) return {-1, "no pipe"};
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        std::string message;
        const int code = body(message);
        // Sent only after the body has returned, so a child killed by a signal leaves the message
        // empty. The _exit below then skips the destructors of the caller's objects and keeps the
        // child from going on with the remaining tests.
        const ssize_t ignored = ::write(channel[1], message.data(), message.size());
        (void)ignored;
        ::_exit(code);
    }
    ::close(channel[1]);
    ChildOutcome outcome;
    char buffer[4096];
    // Read to the end before waiting: a child with more text than the pipe holds would block in
    // write while the parent blocked in waitpid. The loop ends because the parent has closed its
    // own write end.
    ssize_t count = 0;
    while ((count = ::read(channel[0], buffer, sizeof buffer)) > 0) outcome.message.append(buffer, static_cast<std::size_t>(count));
    ::close(channel[0]);
    ::waitpid(child, &outcome.status, 0);
    return outcome;
}

bool writeProcFile(const char* path, const std::string& text)
{
    std::ofstream file(path);
    file << text;
    // The text sits in the stream's buffer until this flush, so a refusal by the kernel shows only
    // now. A file that did not open gives false as well.
    return static_cast<bool>(file.flush());
}

// Mounts a small file system at the target, seen by this (child) process alone.
bool mountPrivately(const fs::path& target, const char* type, const char* options, std::string& why)
{
    // Taken before unshare, because inside a new user namespace without a mapping these calls
    // return the overflow ID instead.
    const uid_t uid = ::geteuid();
    const gid_t gid = ::getegid();
    if (uid != 0) {
        // Both flags go in one call: the new user namespace gives an ordinary user the rights
        // needed to make the mount namespace.
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) {
            why = "no user namespace here";
            return false;
        }
        // The kernel lets an unprivileged process write gid_map only after setgroups is denied.
        // The result is not looked at, since a refusal that matters fails the gid_map write.
        writeProcFile("/proc/self/setgroups", "deny");
        // For user 1000 the line is "0 1000 1": ID 0 inside stands for 1000 outside, for a single
        // ID.
        if (!writeProcFile("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
            !writeProcFile("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1")) {
            why = "no identity in the user namespace";
            return false;
        }
    } else if (::unshare(CLONE_NEWNS) != 0) {
        why = "no mount namespace here";
        return false;
    }
    // A new mount namespace can start with mounts still shared with the host's. Making the whole
    // tree private first keeps the mount that follows from spreading back when root runs the test.
    if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount(type, target.c_str(), type, 0, options) != 0) {
        why = std::string("cannot mount ") + type + " here";
        return false;
    }
    return true;
}

std::vector<std::string> namesIn(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    return names;
}

// GTEST_SKIP returns from this function only, not from the test, so callers make this their last
// step.
void expectChildPassed(const ChildOutcome& outcome)
{
    if (WIFEXITED(outcome.status) && WEXITSTATUS(outcome.status) == skipCode) GTEST_SKIP() << outcome.message;
    EXPECT_TRUE(WIFEXITED(outcome.status) && WEXITSTATUS(outcome.status) == 0) << outcome.message;
}

} // namespace

TEST(BenchOnRealFileSystems, AFullVolumeStopsTheBenchmarkAndLosesNothing)
{
    TestSupport::TemporaryFolder folder;
    const auto outcome = inChild([&](std::string& message) {
        if (!mountPrivately(folder.path(), "tmpfs", "size=2m", message)) return skipCode;
        // The saved benchmarks on the same volume, then the benchmark that fills it.
        SavedBenchmarks before;
        SavedBenchmark one;
        one.driveKey = "k";
        one.runs = BenchRuns::fromLists({{1}, {2}, {3}, {4}});
        before = before.inserting(one);
        SavedBenchmarksFile store(folder / "benchmarks.json");
        if (!store.save(before)) return (message = "cannot save before the volume is full", 1);

        RecordingReporter reporter;
        // 4194304 + 2560 = 4196864 bytes are asked of a volume of 2097152, so the test file cannot
        // fit.
        const Bench::Request request{folder.path(), 4 * 1024 * 1024 + 2560, 0.01, false, {}};
        const Bench::Environment environment{HostBenchStorage::shared(), Support::SystemClock::shared(), nullptr, 3,
                                             64 * 1024};
        const auto result = Bench::run(request, reporter, environment);
        if (result.ok()) return (message = "the benchmark filled 2 MB with 4 MB", 1);
        if (result.error().errorDescription != "Writing the test file failed. Is the volume full?") {
            return (message = "failure text: " + result.error().errorDescription.value_or("none"), 1);
        }
        // Comparing the whole list catches a leftover test file as well as a missing
        // benchmarks.json.
        if (namesIn(folder.path()) != std::vector<std::string>{"benchmarks.json"}) {
            return (message = "left behind: " + ::testing::PrintToString(namesIn(folder.path())), 1);
        }

        // A save that finds the volume full leaves the earlier file whole.
        {
            // The removed test file gave its room back, so the filler takes it up until a write
            // fails.
            std::ofstream filler(folder / "filler", std::ios::binary);
            const std::string block(4096, 'x');
            while (filler.write(block.data(), static_cast<std::streamsize>(block.size()))) {}
        }
        SavedBenchmarks bigger = before;
        for (int i = 0; i < 32; ++i) {
            SavedBenchmark more = one;
            // The number keeps the keys apart once the letters come round again: i = 0 and i = 26
            // both give 200 times "a", then "0" or "26".
            more.driveKey = std::string(200, static_cast<char>('a' + i % 26)) + std::to_string(i);
            bigger = bigger.inserting(more);
        }
        if (store.save(bigger)) return (message = "saved onto a full volume", 1);
        if (SavedBenchmarksFile(folder / "benchmarks.json").load() != before) {
            return (message = "the earlier saved benchmarks were damaged", 1);
        }
        return 0;
    });
    expectChildPassed(outcome);
}

TEST(BenchOnRealFileSystems, AFileSystemWithoutDirectIoFallsBackToTheCache)
{
    TestSupport::TemporaryFolder folder;
    const auto outcome = inChild([&](std::string& message) {
        if (!mountPrivately(folder.path(), "ramfs", nullptr, message)) return skipCode;
        // Must be in place before the run, or the line about buffered I/O would not be caught.
        Support::ScopedMemoryLog log;
        RecordingReporter reporter;
        const Bench::Request request{folder.path(), 2 * 1024 * 1024 + 2560, 0.01, false, {}};
        const Bench::Environment environment{HostBenchStorage::shared(), Support::SystemClock::shared(), nullptr, 3,
                                             64 * 1024};
        const auto result = Bench::run(request, reporter, environment);
        if (!result.ok()) return (message = "failed: " + result.error().errorDescription.value_or(""), 1);
        for (const auto& list : result.value().samples) {
            if (list.size() != 3) return (message = "not three runs", 1);
        }
        if (!log.sink().contains("refuses direct i/o; buffered i/o with the page cache dropped")) {
            return (message = "the log does not say buffered i/o was used", 1);
        }
        if (!namesIn(folder.path()).empty()) {
            return (message = "left behind: " + ::testing::PrintToString(namesIn(folder.path())), 1);
        }
        return 0;
    });
    expectChildPassed(outcome);
}

TEST(BenchOnRealFileSystems, TheTestFileGoesOnTerminationAndOnQuit)
{
    // Runs its action on the first call the benchmark makes to its reporter, so the action strikes
    // while the run is under way, and never a second time.
    struct Trigger final : Bench::Reporter {
        std::function<void()> action;
        bool fired = false;
        void showLive(int, int, double, double) override { fire(); }
        void record(int, int, double) override { fire(); }
        void fire()
        {
            if (fired) return;
            fired = true;
            action();
        }
    };
    const auto runWith = [](const fs::path& folder, std::function<void()> action, std::string& message) {
        Trigger reporter;
        reporter.action = std::move(action);
        const Bench::Request request{folder, 4 * 1024 * 1024, 0.01, false, {}};
        const Bench::Environment environment{HostBenchStorage::shared(), Support::SystemClock::shared(), nullptr, 3,
                                             64 * 1024};
        const auto result = Bench::run(request, reporter, environment);
        message = result.ok() ? "finished" : result.error().errorDescription.value_or("");
    };

    TestSupport::TemporaryFolder terminated;
    const auto killed = inChild([&](std::string& message) {
        runWith(terminated.path(), [] { ::kill(::getpid(), SIGTERM); }, message);
        return 1; // not reached: the signal ends the process
    });
    // The process must still die of SIGTERM itself; a handler that tidied up and then exited
    // normally would fail here.
    EXPECT_TRUE(WIFSIGNALED(killed.status) && WTERMSIG(killed.status) == SIGTERM) << killed.status << killed.message;
    EXPECT_TRUE(namesIn(terminated.path()).empty()) << ::testing::PrintToString(namesIn(terminated.path()));

    TestSupport::TemporaryFolder quit;
    const auto quitting = inChild([&](std::string& message) {
        runWith(quit.path(), [] { TestFileCleanup::removeAll(); }, message);
        return 0;
    });
    // removeAll is called from within the run, which must then end with this error rather than
    // finish.
    EXPECT_EQ(quitting.message, "The benchmark stopped because Pelloran is quitting.");
    EXPECT_TRUE(namesIn(quit.path()).empty()) << ::testing::PrintToString(namesIn(quit.path()));
}
