/*
 * Checks how a launch claims the lock file and what it does when another process already has it.
 * The competitor is a real child process, because the tests need a foreign process id in the file
 * and a lock that the kernel drops when its holder dies. Where a competitor is needed from the
 * start, it is running and has reported its lock before the SingleInstance under test is asked
 * anything. The tests call anotherInstance() before holdsLock(), since the relaunch wait takes
 * place inside that first call.
 */
#include "Pelloran/state/shell/SingleInstance.h"

#include "Support/Logger.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace Pelloran;
namespace fs = std::filesystem;

namespace {

// Another copy of the application: a child process that takes the lock the
// way SingleInstance does (system calls only) and holds it until it is
// killed or, with `holdForMilliseconds`, for that long.
class OtherCopy {
public:
    // Returns only after the child has reported whether it got the lock, so a test can rely on
    // locked() at once and does not race the child for the file.
    explicit OtherCopy(const fs::path& lock, int holdForMilliseconds = -1)
    {
        // The child's open creates the file but no folders, so the folder has to exist before the
        // fork.
        fs::create_directories(lock.parent_path());
        int ready[2];
        // Without a pipe no child is started: pid_ stays -1 and locked() stays false, which stops
        // a test at its ASSERT_TRUE.
        if (::pipe(ready) != 0) return;
        // Built before the fork because making a string may allocate, which the child must not do.
        const std::string path = lock.string();
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(ready[0]);
            // The descriptor is never closed in the child: an flock lasts as long as its open
            // file, so closing it here would give the lock away.
            const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
            // LOCK_NB makes a taken lock fail at once with 'n'; a blocking call would leave the
            // parent waiting at its read.
            char status = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0 ? 'y' : 'n';
            if (status == 'y') {
                // Digits by hand: only async-signal-safe calls after fork.
                char text[16];
                std::size_t length = 0;
                char reversed[16];
                // Produces the digits last one first: 4242 gives 2, 4, 2, 4. The test on length
                // makes even 0 yield one digit. A 32-bit id has at most ten digits, so 16
                // characters also leave room for the newline.
                for (auto id = static_cast<unsigned>(::getpid()); id > 0 || length == 0; id /= 10) {
                    reversed[length++] = static_cast<char>('0' + id % 10);
                }
                for (std::size_t i = 0; i < length; ++i) text[i] = reversed[length - 1 - i];
                text[length++] = '\n';
                (void)!::ftruncate(fd, 0);
                (void)!::pwrite(fd, text, length, 0);
            }
            (void)!::write(ready[1], &status, 1);
            // The hold time starts after the report to the parent. At the end _exit skips the exit
            // handlers copied from the test process, and the kernel closes the descriptor and so
            // drops the lock.
            if (holdForMilliseconds >= 0) {
                ::usleep(static_cast<useconds_t>(holdForMilliseconds) * 1000);
                ::_exit(0);
            }
            ::pause();
            ::_exit(0);
        }
        ::close(ready[1]);
        char status = 'n';
        // The parent has closed its own write end by now, so a child that died early, or a fork
        // that failed, gives end of file here instead of a read that never returns.
        locked_ = ::read(ready[0], &status, 1) == 1 && status == 'y';
        ::close(ready[0]);
    }
    ~OtherCopy() { die(); }

    bool locked() const { return locked_; }
    pid_t pid() const { return pid_; }
    // Ends the way a crash does.
    void die()
    {
        // kill with -1 would signal every process this user may signal, so a child that was never
        // started or is already gone must be skipped.
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        // Waiting for the child does more than reap it: once waitpid returns, the process is gone
        // and its lock with it, so the caller can try the lock straight away.
        int status = 0;
        ::waitpid(pid_, &status, 0);
        // Lets the destructor run after an explicit die() without signalling an id the system may
        // have reused.
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
    bool locked_ = false;
};

LaunchFacts ordinaryLaunch() { return LaunchFacts{}; }

} // namespace

TEST(SingleInstance, FirstCopyTakesTheLockAndWritesItsId)
{
    TestSupport::TemporaryFolder folder;
    const auto lock = folder / "runtime" / SingleInstance::lockName;
    SingleInstance instance(ordinaryLaunch(), lock, Support::SystemClock::shared());
    EXPECT_FALSE(instance.anotherInstance());
    EXPECT_TRUE(instance.holdsLock());
    EXPECT_EQ(TestSupport::readFile(lock), std::to_string(::getpid()) + "\n");
    struct stat info {};
    ASSERT_EQ(::stat(lock.parent_path().c_str(), &info), 0);
    // The mask drops the file type bits. The temporary folder holds no "runtime" beforehand, so
    // these are the permissions the instance gave the folder it created.
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    // The child inherits this copy's descriptors, but flock belongs to the open file and the child
    // opens the path anew, so it still meets the lock.
    OtherCopy second(lock);
    EXPECT_FALSE(second.locked()) << "the lock is held while this copy runs";
}

TEST(SingleInstance, ASecondCopyGivesWayAndAStaleLockIsTakenOver)
{
    TestSupport::TemporaryFolder folder;
    const auto lock = folder / "runtime" / SingleInstance::lockName;
    OtherCopy first(lock);
    ASSERT_TRUE(first.locked());

    SingleInstance second(ordinaryLaunch(), lock, Support::SystemClock::shared());
    EXPECT_TRUE(second.anotherInstance());
    EXPECT_FALSE(second.holdsLock());
    EXPECT_TRUE(second.anotherInstance()) << "decided once";
    // A separate attempt on the same path also returns the id read from the file, which must be
    // the child's and not this process's.
    const auto attempt = SingleInstance::tryLock(lock);
    EXPECT_EQ(attempt.kind, SingleInstance::Attempt::Kind::heldBy);
    EXPECT_EQ(attempt.recordedHolder, first.pid());

    // The first copy crashes; its lock file stays, holding nothing.
    first.die();
    ASSERT_TRUE(fs::exists(lock));
    SingleInstance third(ordinaryLaunch(), lock, Support::SystemClock::shared());
    EXPECT_FALSE(third.anotherInstance());
    EXPECT_TRUE(third.holdsLock());
    // The file still held the dead child's id, so this also shows that the old text is replaced.
    EXPECT_EQ(TestSupport::readFile(lock), std::to_string(::getpid()) + "\n");
}

TEST(SingleInstance, ARelaunchedCopyWaitsForTheQuittingOne)
{
    TestSupport::TemporaryFolder folder;
    const auto lock = folder / "runtime" / SingleInstance::lockName;
    // The child sleeps 300 ms of real time, so the relaunched copy below runs on the system clock,
    // and its wait must be longer than that.
    OtherCopy quitting(lock, 300);
    ASSERT_TRUE(quitting.locked());
    LaunchFacts facts;
    facts.isRelaunch = true;
    SingleInstance relaunched(facts, lock, Support::SystemClock::shared());
    EXPECT_FALSE(relaunched.anotherInstance());
    EXPECT_TRUE(relaunched.holdsLock());

    // A copy that does not quit is given way to once the wait is over.
    OtherCopy staying(folder / "other" / SingleInstance::lockName);
    ASSERT_TRUE(staying.locked());
    // Nothing in the test moves this clock, so the time measured below is time the waiting copy
    // itself let pass. The start is read after construction, which places the wait in
    // anotherInstance().
    Support::ManualClock clock;
    SingleInstance waiting(facts, folder / "other" / SingleInstance::lockName, clock);
    const auto start = clock.uptime();
    EXPECT_TRUE(waiting.anotherInstance());
    EXPECT_GE(clock.uptime() - start, std::chrono::duration_cast<Support::Duration>(SingleInstance::relaunchWait));
}

TEST(SingleInstance, OnlyAHeldLockMeansAnotherCopy)
{
    // A lock that cannot be used is reported and the launch runs as the only
    // copy; it never reads as "held", which would end the launch silently.
    TestSupport::TemporaryFolder folder;
    struct Case {
        const char* name;
        // Run inside the loop, so each layout is built just before its own case.
        std::function<fs::path()> prepare;
        const char* problem;
    };
    const std::vector<Case> cases{
        {"a link at the lock's place",
         [&] {
             fs::create_directories(folder / "a");
             TestSupport::writeFile(folder / "elsewhere", "");
             fs::create_symlink(folder / "elsewhere", folder / "a" / SingleInstance::lockName);
             return folder / "a" / SingleInstance::lockName;
         },
         "cannot open"},
        {"a folder at the lock's place",
         [&] {
             fs::create_directories(folder / "b" / SingleInstance::lockName);
             return folder / "b" / SingleInstance::lockName;
         },
         "cannot open"},
        {"a linked runtime folder",
         [&] {
             // The link is one level above the lock. O_NOFOLLOW looks only at the last part of a
             // path, so this layout is told apart by a different message.
             fs::create_directories(folder / "real");
             fs::create_directory_symlink(folder / "real", folder / "c");
             return folder / "c" / SingleInstance::lockName;
         },
         "not a folder of its own"},
    };
    for (const auto& each : cases) {
        const auto path = each.prepare();
        // A new log for each case, so one case's message cannot satisfy the next one's check.
        Support::ScopedMemoryLog log;
        SingleInstance instance(ordinaryLaunch(), path, Support::SystemClock::shared());
        EXPECT_FALSE(instance.anotherInstance()) << each.name;
        EXPECT_FALSE(instance.holdsLock()) << each.name;
        EXPECT_NE(instance.problem().find(each.problem), std::string::npos) << each.name << ": " << instance.problem();
        EXPECT_TRUE(log.sink().contains("single-instance lock unusable")) << each.name;
    }
    EXPECT_EQ(TestSupport::readFile(folder / "elsewhere"), "") << "nothing was written through the link";
}

TEST(SingleInstance, RenderRunsAndTestsLeaveTheLockAlone)
{
    TestSupport::TemporaryFolder folder;
    const auto lock = folder / "runtime" / SingleInstance::lockName;
    OtherCopy running(lock);
    ASSERT_TRUE(running.locked());
    // The first facts set only the first flag, the second only the third. The lock is really held
    // by the child, so two false answers mean that it was not consulted.
    for (const auto& facts : {LaunchFacts{true, false, false, false, false}, LaunchFacts{false, false, true, false, false}}) {
        SingleInstance instance(facts, lock, Support::SystemClock::shared());
        EXPECT_FALSE(instance.anotherInstance());
        EXPECT_FALSE(instance.holdsLock());
    }
    TestSupport::TemporaryFolder empty;
    SingleInstance render(LaunchFacts{true, false, false, false, false}, empty / "runtime/lock", Support::SystemClock::shared());
    EXPECT_FALSE(render.anotherInstance());
    EXPECT_FALSE(fs::exists(empty / "runtime")) << "nothing is created";
}

TEST(SingleInstance, TheRecordedIdIsReadForTheLogOnly)
{
    struct Case {
        std::string text;
        std::optional<pid_t> id;
    };
    // Space around the number and a plus sign are accepted, but other text after the digits makes
    // the whole unreadable. 99999999999 has only digits, yet exceeds the 2147483647 that a 32-bit
    // pid_t can hold.
    for (const auto& each : {Case{"4242\n", 4242}, Case{"  4242 \n", 4242}, Case{"+12", 12}, Case{"", std::nullopt},
                             Case{"42a", std::nullopt}, Case{"-", std::nullopt}, Case{"99999999999", std::nullopt}}) {
        EXPECT_EQ(SingleInstance::recordedProcessId(each.text), each.id) << each.text;
    }
}
