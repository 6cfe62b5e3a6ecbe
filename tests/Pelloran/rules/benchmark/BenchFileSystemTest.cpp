/*
 * Runs the benchmark on real kernel file systems inside forked children, because the tests need
 * private mounts, a full volume and a deadly signal. A child runs its body and reports by exit
 * code and by a text sent through a pipe, which the parent turns into a pass, a failure or a skip.
 * The two volume tests mount first and skip where the kernel refuses. The termination test needs
 * no mount: the parent looks into the folders once each child has ended.
 */
#include "BenchmarkTestSupport.h"

#include "Pelloran/rules/benchmark/SavedBenchmark.h"
#include "Pelloran/rules/benchmark/TestFileCleanup.h"
#include "Support/Logger.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/statfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fstream>
#include <optional>

using namespace Pelloran;
using namespace BenchmarkTesting;
namespace fs = std::filesystem;

namespace {

// Exit status for "cannot mount here"; it has to differ from 0 and 1, which the bodies return for
// passed and failed.
constexpr int skipCode = 77;

// The status is the raw word from waitpid, to be read with WIFEXITED and its kin. The -1 stored
// when no pipe can be made is no normal exit, so it fails the test and does not skip it.
struct ChildOutcome {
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
        // An expectation failing in here would stay in the child's copy of gtest, so a body
        // reports by code and message. A body ended by a signal never gets to the write, and the
        // parent reads an empty message.
        const int code = body(message);
        const ssize_t ignored = ::write(channel[1], message.data(), message.size());
        (void)ignored;
        ::_exit(code);
    }
    ::close(channel[1]);
    // With the parent's own write end closed, read returns 0 once the child is gone. Reading
    // before waiting also keeps a message larger than the pipe's buffer from blocking the child
    // forever.
    ChildOutcome outcome;
    char buffer[4096];
    ssize_t count = 0;
    while ((count = ::read(channel[0], buffer, sizeof buffer)) > 0) outcome.message.append(buffer, static_cast<std::size_t>(count));
    ::close(channel[0]);
    ::waitpid(child, &outcome.status, 0);
    return outcome;
}

// The stream buffers the text, so a refusal by the kernel shows up only at the flush.
bool writeProcFile(const char* path, const std::string& text)
{
    std::ofstream file(path);
    file << text;
    return static_cast<bool>(file.flush());
}

// A small file system seen by this (child) process alone, reached through the
// descriptor of its mount. The mount is never attached to a folder, so nothing
// of it can spread to another mount namespace, whatever the propagation of the
// folders around: a chroot's "/" is no mount point and could not be made
// private, so attaching a mount there could show it to the whole machine.
std::optional<fs::path> mountPrivately(const char* type, const char* size, std::string& why)
{
    // Read before unshare: in a new user namespace without a mapping, both calls would return the
    // overflow ids.
    const uid_t uid = ::geteuid();
    const gid_t gid = ::getegid();
    if (uid != 0) {
        // Another user may mount only in a mount namespace its own user namespace owns.
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) {
            why = "no user namespace here";
            return std::nullopt;
        }
        // The kernel refuses an unprivileged gid_map until setgroups is denied, so this write goes
        // first.
        writeProcFile("/proc/self/setgroups", "deny");
        // Maps one id: for user 1000 the line "0 1000 1" makes it root inside the namespace, which
        // the mount calls need.
        if (!writeProcFile("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
            !writeProcFile("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1")) {
            why = "no identity in the user namespace";
            return std::nullopt;
        }
    }
    // Reads errno, so it must be called straight after the step that failed.
    const auto failed = [&](const char* step) {
        why = std::string("no ") + type + " can be mounted here (" + step + ": " + std::strerror(errno) + ")";
        return std::nullopt;
    };
    const int context = ::fsopen(type, FSOPEN_CLOEXEC);
    if (context < 0) return failed("fsopen");
    if (size != nullptr && ::fsconfig(context, FSCONFIG_SET_STRING, "size", size, 0) != 0) return failed("fsconfig size");
    if (::fsconfig(context, FSCONFIG_CMD_CREATE, nullptr, nullptr, 0) != 0) return failed("fsconfig create");
    // Turns the configured context into a detached mount. Its descriptor stays open on purpose:
    // the mount lives through it and goes when the child exits.
    const int mount = ::fsmount(context, FSMOUNT_CLOEXEC, 0);
    if (mount < 0) return failed("fsmount");
    ::close(context);
    // Descriptor 5 gives /proc/self/fd/5, a path that leads to the mount only within this process.
    const fs::path root = fs::path("/proc/self/fd") / std::to_string(mount);
    struct statfs facts {};
    if (::statfs(root.c_str(), &facts) != 0) {
        why = "no /proc here to reach the " + std::string(type) + " through";
        return std::nullopt;
    }
    return root;
}

std::vector<std::string> namesIn(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    return names;
}

// GTEST_SKIP returns from this function alone, so the tests call it as their last step.
void expectChildPassed(const ChildOutcome& outcome)
{
    if (WIFEXITED(outcome.status) && WEXITSTATUS(outcome.status) == skipCode) GTEST_SKIP() << outcome.message;
    EXPECT_TRUE(WIFEXITED(outcome.status) && WEXITSTATUS(outcome.status) == 0) << outcome.message;
}

} // namespace

TEST(BenchOnRealFileSystems, AFullVolumeStopsTheBenchmarkAndLosesNothing)
{
    const auto outcome = inChild([&](std::string& message) {
        // 2 MiB of room against a file of 4,196,864 bytes: the first sequential write has to run
        // out of space.
        const auto mounted = mountPrivately("tmpfs", "2m", message);
        if (!mounted) return skipCode;
        const fs::path& folder = *mounted;
        // The saved benchmarks on the same volume, then the benchmark that fills it.
        SavedBenchmarks before;
        SavedBenchmark one;
        one.driveKey = "k";
        one.runs = BenchRuns::fromLists({{1}, {2}, {3}, {4}});
        before = before.inserting(one);
        SavedBenchmarksFile store(folder / "benchmarks.json");
        // The comma expression stores the text and yields 1, so the lambda returns an int on each
        // path.
        if (!store.save(before)) return (message = "cannot save before the volume is full", 1);

        RecordingReporter reporter;
        const Bench::Request request{folder, 4 * 1024 * 1024 + 2560, 0.01, false, {}};
        const Bench::Environment environment{HostBenchStorage::shared(), Support::SystemClock::shared(), nullptr, 3,
                                             64 * 1024};
        const auto result = Bench::run(request, reporter, environment);
        if (result.ok()) return (message = "the benchmark filled 2 MB with 4 MB", 1);
        if (result.error().errorDescription != "Writing the test file failed. Is the volume full?") {
            return (message = "failure text: " + result.error().errorDescription.value_or("none"), 1);
        }
        if (namesIn(folder) != std::vector<std::string>{"benchmarks.json"}) {
            return (message = "left behind: " + ::testing::PrintToString(namesIn(folder)), 1);
        }

        // A save that finds the volume full leaves the earlier file whole.
        {
            // The benchmark's file is gone by now and its space free again, so the volume is
            // refilled until a write fails. The inner scope closes the filler before the save.
            std::ofstream filler(folder / "filler", std::ios::binary);
            const std::string block(4096, 'x');
            while (filler.write(block.data(), static_cast<std::streamsize>(block.size()))) {}
        }
        SavedBenchmarks bigger = before;
        // The keys alone exceed 6,400 bytes, more than the slack of one 4 KiB page. The number at
        // the end keeps them distinct when the letters repeat: 0 and 26 both give 'a'.
        for (int i = 0; i < 32; ++i) {
            SavedBenchmark more = one;
            more.driveKey = std::string(200, static_cast<char>('a' + i % 26)) + std::to_string(i);
            bigger = bigger.inserting(more);
        }
        if (store.save(bigger)) return (message = "saved onto a full volume", 1);
        // A new store object reads from the disk, so nothing held by the first one can hide
        // damage.
        if (SavedBenchmarksFile(folder / "benchmarks.json").load() != before) {
            return (message = "the earlier saved benchmarks were damaged", 1);
        }
        return 0;
    });
    expectChildPassed(outcome);
}

TEST(BenchOnRealFileSystems, AFileSystemWithoutDirectIoFallsBackToTheCache)
{
    const auto outcome = inChild([&](std::string& message) {
        const auto mounted = mountPrivately("ramfs", nullptr, message);
        if (!mounted) return skipCode;
        const fs::path& folder = *mounted;
        Support::ScopedMemoryLog log;
        RecordingReporter reporter;
        const Bench::Request request{folder, 2 * 1024 * 1024 + 2560, 0.01, false, {}};
        const Bench::Environment environment{HostBenchStorage::shared(), Support::SystemClock::shared(), nullptr, 3,
                                             64 * 1024};
        const auto result = Bench::run(request, reporter, environment);
        if (!result.ok()) return (message = "failed: " + result.error().errorDescription.value_or(""), 1);
        for (const auto& list : result.value().samples) {
            if (list.size() != 3) return (message = "not three runs", 1);
        }
        // Three runs in each list would also come from direct transfers; the log line proves that
        // the fallback ran.
        if (!log.sink().contains("refuses direct i/o; buffered i/o with the page cache dropped")) {
            return (message = "the log does not say buffered i/o was used", 1);
        }
        if (!namesIn(folder).empty()) {
            return (message = "left behind: " + ::testing::PrintToString(namesIn(folder)), 1);
        }
        return 0;
    });
    expectChildPassed(outcome);
}

TEST(BenchOnRealFileSystems, TheTestFileGoesOnTerminationAndOnQuit)
{
    // Fires at the first report of either kind, in the middle of a run, and once only, since
    // reports may keep coming after the action.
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

    // Made in the parent, so the folder outlives the child and can be inspected afterwards.
    TestSupport::TemporaryFolder terminated;
    const auto killed = inChild([&](std::string& message) {
        runWith(terminated.path(), [] { ::kill(::getpid(), SIGTERM); }, message);
        return 1; // not reached: the signal ends the process
    });
    // The file must go and the process must still die of SIGTERM itself; a handler that cleans up
    // and then exits normally would fail here.
    EXPECT_TRUE(WIFSIGNALED(killed.status) && WTERMSIG(killed.status) == SIGTERM) << killed.status << killed.message;
    EXPECT_TRUE(namesIn(terminated.path()).empty()) << ::testing::PrintToString(namesIn(terminated.path()));

    TestSupport::TemporaryFolder quit;
    // Here the cleanup runs inside a report and returns, so Bench::run has to notice it and end
    // with the quitting text, which runWith passes on as the message.
    const auto quitting = inChild([&](std::string& message) {
        runWith(quit.path(), [] { TestFileCleanup::removeAll(); }, message);
        return 0;
    });
    EXPECT_EQ(quitting.message, "The benchmark stopped because Pelloran is quitting.");
    EXPECT_TRUE(namesIn(quit.path()).empty()) << ::testing::PrintToString(namesIn(quit.path()));
}
