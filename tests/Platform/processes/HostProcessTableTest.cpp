/*
 * Checks what is read about processes from /proc: start times, program paths, and above all the
 * bytes a process wrote itself, without those of the children it reaped. Some tests use the real
 * /proc; others build a folder of the same shape, so that ticks and totals are exact. The
 * accounting tests pass steps to play(), which rewrites the folder, takes a listing and then asks
 * for the bytes. The steps build on one another, because own bytes come from the rise between one
 * reading and the next. A state file carries the counters from one table to another.
 */
#include "Platform/processes/HostProcessTable.h"

#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <map>
#include <sys/wait.h>
#include <unistd.h>

using namespace Platform;
namespace fs = std::filesystem;

namespace {

std::shared_ptr<const HostProcessTable> openTable(const std::string& folder = "/proc")
{
    auto table = HostProcessTable::open(folder);
    if (!table.ok()) throw std::runtime_error(table.error());
    return table.value();
}

// A /proc-shaped folder whose files say exactly what a test needs.
struct FakeProc {
    TestSupport::TemporaryFolder folder;

    // Start times are counted from btime, so a fixed boot second makes them exact. Without that
    // line open() fails.
    FakeProc() { TestSupport::writeFile(folder / "stat", "cpu  1 2 3\nbtime 1700000000\nprocesses 99\n"); }

    // An empty io or exe leaves that file out, which is how a test makes a reading fail. Adding a
    // pid again throws if its exe link is still there, so its folder must be removed first.
    void add(int pid, const std::string& stat, const std::optional<std::string>& io, const std::optional<std::string>& exe)
    {
        const fs::path entry = folder / std::to_string(pid);
        fs::create_directories(entry);
        TestSupport::writeFile(entry / "stat", stat);
        if (io) TestSupport::writeFile(entry / "io", *io);
        if (exe) fs::create_symlink(*exe, entry / "exe");
    }
};

// The start ticks land in field 22 and the parent in field 4, as the kernel orders them. The
// default flags, 0x400100 in hex, lack the PF_KTHREAD bit 0x00200000, so a process is an ordinary
// one unless a test passes others.
std::string statLine(int pid, const std::string& name, std::uint64_t startTicks, int parentPid = 1,
                     std::uint64_t flags = 4194560)
{
    // pid (comm) state ppid pgrp session tty tpgid flags minflt cminflt majflt cmajflt utime stime
    // cutime cstime priority nice threads itrealvalue starttime vsize …
    return std::to_string(pid) + " (" + name + ") S " + std::to_string(parentPid) + " 1 1 0 -1 " +
           std::to_string(flags) + " 100 0 0 0 5 3 0 0 20 0 1 0 " + std::to_string(startTicks) +
           " 1000 200 18446744073709551615\n";
}

} // namespace

TEST(HostProcessTable, ReadsThisProcess)
{
    const auto table = openTable();
    const auto pids = table->processIdentifiers();
    const std::int32_t self = ::getpid();
    EXPECT_NE(std::find(pids.begin(), pids.end(), self), pids.end());
    EXPECT_TRUE(std::all_of(pids.begin(), pids.end(), [](std::int32_t pid) { return pid > 0; }));

    EXPECT_TRUE(table->bytesWritten(self).has_value());
    EXPECT_EQ(table->executablePath(self), fs::canonical("/proc/self/exe").string());
    EXPECT_EQ(table->user(self), ::geteuid());

    const auto started = table->startMicroseconds(self);
    ASSERT_TRUE(started.has_value());
    const auto now = std::chrono::duration_cast<std::chrono::microseconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
    // Started before now, and (the boot time being whole seconds) not more than a second after it.
    EXPECT_LE(*started, static_cast<std::uint64_t>(now) + 1'000'000u);
    // The lower bound of 365 days catches gross errors: ticks without the boot time added would
    // give a moment not long after 1970.
    EXPECT_GT(*started, static_cast<std::uint64_t>(now) - 24ull * 3600 * 1'000'000 * 365);
    // One table gives one start time for a process, reading after reading.
    EXPECT_EQ(table->startMicroseconds(self), started);

    EXPECT_EQ(table->bytesWritten(0), std::nullopt);
    EXPECT_EQ(table->bytesWritten(-5), std::nullopt);
}

TEST(HostProcessTable, ProcessThatEndedOrNeverWasIsUnreadable)
{
    const auto table = openTable();
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    ASSERT_GT(child, 0);
    int status = 0;
    // Until the parent waits, the ended child stays a zombie and keeps its /proc folder. The
    // questions below must therefore come after waitpid().
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_EQ(table->bytesWritten(child), std::nullopt);
    EXPECT_EQ(table->startMicroseconds(child), std::nullopt);
    EXPECT_EQ(table->executablePath(child), std::nullopt);
}

TEST(HostProcessTable, ProgramRemovedWhileRunningKeepsItsPath)
{
    TestSupport::TemporaryFolder folder;
    const fs::path copy = folder / "sleeper";
    fs::copy_file("/bin/sleep", copy);
    fs::permissions(copy, fs::perms::owner_all);
    const pid_t child = ::fork();
    if (child == 0) {
        ::execl(copy.c_str(), "sleeper", "30", nullptr);
        ::_exit(127);
    }
    ASSERT_GT(child, 0);
    // Between fork() and execl() the child's link still names the test binary, hence the waiting
    // below: at most 500 questions, 2 ms apart, which is about one second.
    const auto table = openTable();
    // Wait until the child runs the copy, then remove it.
    for (int i = 0; i < 500 && table->executablePath(child) != copy.string(); ++i) ::usleep(2000);
    ASSERT_EQ(table->executablePath(child), copy.string());
    fs::remove(copy);
    EXPECT_EQ(table->executablePath(child), copy.string()) << "without the kernel's \" (deleted)\"";
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
}

TEST(HostProcessTable, ReadsTheKernelFiles)
{
    FakeProc proc;
    // The ticks follow the system's rate: at 100 a second, 2.5 s is 250. The name itself holds
    // closing parentheses, so the fields behind it are found only from the last one in the line.
    const long hz = ::sysconf(_SC_CLK_TCK);
    // A command name with spaces and parentheses; the start is 2.5 s after boot.
    proc.add(42, statLine(42, "we(ird) name) x", static_cast<std::uint64_t>(hz * 5 / 2)),
             "rchar: 10\nwchar: 20\nsyscr: 1\nsyscw: 2\nread_bytes: 4096\nwrite_bytes: 73728\ncancelled_write_bytes: 4096\n",
             "/opt/tool/bin/run (deleted)");
    // Its flags are the ordinary ones, so the missing path comes from the absent link and not from
    // the kernel-thread flag. A total of 0 is an answer and must stay distinct from none.
    proc.add(43, statLine(43, "kworker/0:1", 7), "write_bytes: 0\n", std::nullopt);
    proc.add(44, statLine(44, "noio", 1), std::nullopt, "/usr/bin/x");
    // The line stops inside the name, so no start time can be found, yet 45 is listed: the listing
    // goes by folder names.
    proc.add(45, "45 (cut", "write_bytes: 1\n", "/usr/bin/y");
    TestSupport::writeFile(proc.folder / "self", "not a process");
    fs::create_directories(proc.folder / "sys");

    const auto table = openTable(proc.folder.path());
    auto pids = table->processIdentifiers();
    std::sort(pids.begin(), pids.end());
    EXPECT_EQ(pids, (std::vector<std::int32_t>{42, 43, 44, 45}));

    EXPECT_EQ(table->bytesWritten(42), 73728u);
    EXPECT_EQ(table->startMicroseconds(42), 1'700'000'002'500'000u);
    EXPECT_EQ(table->executablePath(42), "/opt/tool/bin/run");

    EXPECT_EQ(table->bytesWritten(43), 0u);
    EXPECT_EQ(table->executablePath(43), std::nullopt) << "a kernel thread has no executable";

    EXPECT_EQ(table->bytesWritten(44), std::nullopt) << "no usage record";
    EXPECT_EQ(table->startMicroseconds(45), std::nullopt) << "a cut stat line";
    EXPECT_EQ(table->bytesWritten(46), std::nullopt);
}

TEST(HostProcessTable, AListedKernelThreadHasNoExecutable)
{
    // The kernel's flags say kworker (2) is a kernel thread (PF_KTHREAD): the
    // listing answers for it without asking for a program it cannot have. The
    // fake link shows that nothing asked; outside a listing the link is read.
    FakeProc proc;
    proc.add(2, statLine(2, "kworker/0:1", 3, 0, 0x00208040), "write_bytes: 0\n", "/fake/kworker");
    proc.add(10, statLine(10, "sh", 5), "write_bytes: 100\n", "/usr/bin/sh");
    const auto table = openTable(proc.folder.path());
    table->processIdentifiers();
    EXPECT_EQ(table->executablePath(2), std::nullopt);
    EXPECT_EQ(table->executablePath(10), "/usr/bin/sh");
    // The listing's answer for 2 was used up by the first question, so this one follows the link.
    // The order of these questions matters.
    EXPECT_EQ(table->executablePath(2), "/fake/kworker");
}

TEST(HostProcessTable, RefusesAFolderWithoutBootTime)
{
    TestSupport::TemporaryFolder folder;
    TestSupport::writeFile(folder / "stat", "cpu 1 2 3\n");
    EXPECT_FALSE(HostProcessTable::open(folder.path()).ok());
    EXPECT_FALSE(HostProcessTable::open((folder / "missing").string()).ok());
}

namespace {

// One process as a listing finds it: the kernel's write_bytes holds what the
// children it reaped wrote. No total: its usage record is unreadable.
struct Present {
    int pid;
    int parentPid;
    // Together with the pid this identifies a process, since the kernel hands out a pid again
    // after its process has ended.
    std::uint64_t startTicks;
    std::optional<std::uint64_t> kernelTotal;
};

// The machine at one listing, and the own bytes the table must answer.
// `restarted`: the listing is the first of a new table (a service started
// again) that goes on from the state file the earlier one kept.
struct Step {
    const char* what;
    std::vector<Present> processes;
    // A pid left out here must get no answer, because play() compares the whole map.
    std::map<int, std::uint64_t> own;
    bool restarted = false;
};

// Plays the steps on one table, each as a listing followed by every process's
// question, as the writes reader asks them; counters never go backwards.
void play(const std::vector<Step>& steps)
{
    FakeProc proc;
    TestSupport::TemporaryFolder runtime;
    const fs::path state = runtime / "writes.state";
    auto table = HostProcessTable::open(proc.folder.path().string(), state).value();
    // Keyed by start ticks as well as pid, so a new process under an old pid begins at 0: pid 10
    // may drop from 180 to 7 when its start changes from 5 to 50.
    std::map<std::pair<int, std::uint64_t>, std::uint64_t> last;
    for (const auto& step : steps) {
        if (step.restarted) table = HostProcessTable::open(proc.folder.path().string(), state).value();
        // Only the process folders are cleared. The stat file beside them stays, as a table opened
        // in a later step needs its btime.
        for (const auto& entry : fs::directory_iterator(proc.folder.path())) {
            if (entry.is_directory()) fs::remove_all(entry.path());
        }
        for (const auto& process : step.processes) {
            const auto io = process.kernelTotal ? std::optional<std::string>("write_bytes: " + std::to_string(*process.kernelTotal) + "\n")
                                                : std::nullopt;
            proc.add(process.pid, statLine(process.pid, "p", process.startTicks, process.parentPid), io, "/usr/bin/p");
        }
        std::map<int, std::uint64_t> own;
        for (const std::int32_t pid : table->processIdentifiers()) {
            const auto written = table->bytesWritten(pid);
            if (written) own[pid] = *written;
        }
        EXPECT_EQ(own, step.own) << step.what;
        for (const auto& process : step.processes) {
            if (!own.contains(process.pid)) continue;
            auto& before = last[{process.pid, process.startTicks}];
            EXPECT_GE(own[process.pid], before) << step.what << ": pid " << process.pid << " went backwards";
            before = own[process.pid];
        }
    }
}

} // namespace

// The rise in a parent's total is reduced by the last total seen of its ended child. In the third
// step the shell goes from 1000 to 1850 and the compiler was last seen at 800, so 850 - 800 = 50
// is the shell's own. The next 300 bytes come from a child that no listing saw, so nothing can be
// taken off.
TEST(HostProcessTable, ChildReapedByItsParentCountsOnce)
{
    // A shell (10) runs a compiler (20); the shell's kernel total takes in the
    // compiler's whole total when it reaps it.
    play({
        {"both seen", {{10, 1, 5, 1000}, {20, 10, 9, 500}}, {{10, 1000}, {20, 500}}},
        {"the compiler wrote more", {{10, 1, 5, 1000}, {20, 10, 9, 800}}, {{10, 1000}, {20, 800}}},
        {"reaped: the shell wrote 50 itself", {{10, 1, 5, 1850}}, {{10, 1050}}},
        {"a child that lived between two listings stays with the shell", {{10, 1, 5, 2150}}, {{10, 1350}}},
        {"the shell writes on", {{10, 1, 5, 2160}}, {{10, 1360}}},
    });
}

// What is taken off is the ended child's kernel total, not its own bytes. The shell has 0 own
// bytes but a total of 400, and taking off the 0 would credit make with what cc wrote.
TEST(HostProcessTable, ChildrenFollowedAcrossGenerationsAndParents)
{
    // The parent that counts is the one last seen: 40 moves to the manager with a total of 300, so
    // the manager's rise of 305 leaves 5. At first sight a process gets its whole total, as 2 does
    // with 7000.
    play({
        {"make (10) runs a shell (20) that runs cc (30)",
         {{10, 1, 5, 0}, {20, 10, 6, 0}, {30, 20, 7, 400}},
         {{10, 0}, {20, 0}, {30, 400}}},
        {"the shell reaped cc", {{10, 1, 5, 0}, {20, 10, 6, 400}}, {{10, 0}, {20, 0}}},
        {"make reaped the shell, whose total held cc's", {{10, 1, 5, 400}}, {{10, 0}}},
        {"a daemon (40) of make's", {{10, 1, 5, 400}, {40, 10, 8, 100}}, {{10, 0}, {40, 100}}},
        {"make ended without reaping it: the user's manager (2) adopts it",
         {{2, 1, 3, 7000}, {40, 2, 8, 300}},
         {{2, 7000}, {40, 300}}},
        {"the manager reaped it, and wrote 5 itself", {{2, 1, 3, 7305}}, {{2, 7005}}},
    });
}

// No more is taken off than the parent's rise in that step, and the rest is dropped. The parent
// rises by 30 while the child stood at 5000, so its own count stays at 100. Carried over, the
// remaining 4970 would swallow the next 70 bytes and part of the 8800 after them.
TEST(HostProcessTable, ChildReapedElsewhereDoesNotSwallowTheParentsLaterWrites)
{
    play({
        {"a parent and its child", {{10, 1, 5, 100}, {20, 10, 9, 5000}}, {{10, 100}, {20, 5000}}},
        {"the child was reaped elsewhere; the parent wrote 30",
         {{10, 1, 5, 130}},
         {{10, 100}}},
        {"the parent's own writes count again", {{10, 1, 5, 200}}, {{10, 170}}},
        {"and on", {{10, 1, 5, 9000}}, {{10, 8970}}},
    });
}

// A child has ended when its pid is gone or shows another start time, not when its total cannot be
// read. Then only the 50 last read can be taken off: 230 - 110 - 50 = 70, which brings the parent
// to 180.
TEST(HostProcessTable, UnreadableOrReusedProcessesAreNotTakenForEnded)
{
    // Process 30 comes back with start 40 instead of 12, so the old one has ended and its 60
    // cancels the parent's rise from 230 to 290. Process 10 with start 50 is new, so its first
    // total of 7 is its own.
    play({
        {"a parent and its child", {{10, 1, 5, 100}, {20, 10, 9, 50}}, {{10, 100}, {20, 50}}},
        {"the child became unreadable (it runs as another user)",
         {{10, 1, 5, 100}, {20, 10, 9, std::nullopt}},
         {{10, 100}}},
        {"still unreadable; the parent wrote 10", {{10, 1, 5, 110}, {20, 10, 9, std::nullopt}}, {{10, 110}}},
        {"reaped: what it wrote while unreadable (70) stays with the parent", {{10, 1, 5, 230}}, {{10, 180}}},
        {"a new child", {{10, 1, 5, 230}, {30, 10, 12, 60}}, {{10, 180}, {30, 60}}},
        {"its pid now names another process; the old one was reaped",
         {{10, 1, 5, 290}, {30, 10, 40, 1}},
         {{10, 180}, {30, 1}}},
        {"parent and child both ended; the parent's pid names a new process, which owes the child nothing",
         {{10, 1, 50, 7}},
         {{10, 7}}},
        {"the new process writes on", {{10, 1, 50, 11}}, {{10, 11}}},
    });
}

// Without the state, a new table would take the shell's whole 1560 as its own; with it, the count
// goes on from 1050 and adds the rise of 10. The last step also needs the running child in the
// state, or the 70 bytes reaped across the restart would go to the shell.
TEST(HostProcessTable, AServiceStartedAgainGoesOnWhereTheLastStopped)
{
    play({
        {"a shell (10) and its compiler (20)", {{10, 1, 5, 1000}, {20, 10, 9, 500}}, {{10, 1000}, {20, 500}}},
        {"reaped: the shell wrote 50 itself", {{10, 1, 5, 1550}}, {{10, 1050}}},
        {"started again: the compiler is not credited to the shell once more", {{10, 1, 5, 1560}}, {{10, 1060}}, true},
        {"a child (30) seen by the new service", {{10, 1, 5, 1560}, {30, 10, 11, 70}}, {{10, 1060}, {30, 70}}},
        {"started again while the child ran; then it was reaped", {{10, 1, 5, 1630}}, {{10, 1060}}, true},
    });
}

TEST(HostProcessTable, AStateFromAnotherBootOrDamagedIsNotUsed)
{
    FakeProc proc;
    TestSupport::TemporaryFolder runtime;
    const fs::path state = runtime / "writes.state";
    fs::create_directories(proc.folder / "sys" / "kernel" / "random");
    TestSupport::writeFile(proc.folder / "sys" / "kernel" / "random" / "boot_id", "8d2c5c1e-1111-4c51-9c3e-6a1f0e7d2b10\n");
    proc.add(10, statLine(10, "sh", 5), "write_bytes: 1000\n", "/usr/bin/sh");
    proc.add(20, statLine(20, "cc", 9, 10), "write_bytes: 500\n", "/usr/bin/cc");
    // A new table is opened at each call, so what one call learns reaches the next only through
    // the state file.
    auto listAndAsk = [&] {
        const auto table = HostProcessTable::open(proc.folder.path().string(), state).value();
        table->processIdentifiers();
        return table->bytesWritten(10);
    };
    EXPECT_EQ(listAndAsk(), 1000u);
    // Removing the folder stands for the reaping: the compiler's 500 moves into the shell's total,
    // 1000 + 500 = 1500, and leaves nothing new for the shell itself.
    fs::remove_all(proc.folder / "20");
    TestSupport::writeFile(proc.folder / "10" / "io", "write_bytes: 1500\n");
    EXPECT_EQ(listAndAsk(), 1000u) << "the reaped compiler is taken off";
    EXPECT_EQ(listAndAsk(), 1000u) << "and stays off in a service started again";

    // After a reboot the start times mean other processes: the state is not used.
    TestSupport::writeFile(proc.folder / "sys" / "kernel" / "random" / "boot_id", "f00dfeed-2222-4c51-9c3e-6a1f0e7d2b10\n");
    // With the state refused, the shell is seen for the first time and its whole total counts.
    EXPECT_EQ(listAndAsk(), 1500u);
    // A damaged state is replaced by the next reading's.
    TestSupport::writeFile(state, "{\"version\": 1, \"boot\": ");
    EXPECT_EQ(listAndAsk(), 1500u);
    // The file holds a whole state again, under the new boot's id, given here without the newline
    // that ends boot_id.
    EXPECT_TRUE(Platform::OwnWriteCounters::restore(TestSupport::readFile(state), "f00dfeed-2222-4c51-9c3e-6a1f0e7d2b10"));
}

TEST(OwnWriteCounters, StateReadsBackOnlyWhenWhole)
{
    // take() gets the processes with identity, parent pid and total, and then the identities that
    // have ended. Here 1550 - 1000 - 500 leaves 50, so process 10 stands at 1050 when the state is
    // saved.
    OwnWriteCounters counters;
    (void)counters.take({{{10, 5}, 1, 1000}, {{20, 9}, 10, 500}}, {});
    (void)counters.take({{{10, 5}, 1, 1550}}, {{20, 9}});
    const auto text = counters.save("boot-a");
    auto restored = OwnWriteCounters::restore(text, "boot-a");
    ASSERT_TRUE(restored);
    // Saving must be compared before the next take(), which changes the counters: 1050 and a rise
    // of 10 give 1060.
    EXPECT_EQ(restored->save("boot-a"), text);
    EXPECT_EQ(restored->take({{{10, 5}, 1, 1560}}, {}), (std::vector<std::uint64_t>{1060}));

    const std::string good = R"({"pid": 10, "startTicks": 5, "parentPid": 1, "parentStartTicks": 0, "lastTotal": 9, "own": 9})";
    struct Case {
        const char* what;
        std::string text;
        bool reads;
    };
    // One bad entry refuses the whole state. The pid out of range is 2^32 + 10, which would pass
    // for 10 if it were cut to 32 bits before the check. Unknown keys are skipped with whatever is
    // nested in them, even a "pid" of -1.
    const Case cases[] = {
        {"a whole state", R"({"version": 1, "boot": "b", "processes": [)" + good + "]}", true},
        {"another boot's", R"({"version": 1, "boot": "c", "processes": [)" + good + "]}", false},
        {"a newer version", R"({"version": 2, "boot": "b", "processes": [)" + good + "]}", false},
        {"a pid twice", R"({"version": 1, "boot": "b", "processes": [)" + good + "," + good + "]}", false},
        {"a negative count", R"({"version": 1, "boot": "b", "processes": [{"pid": 10, "startTicks": 5, "parentPid": 1,
            "parentStartTicks": 0, "lastTotal": -9, "own": 9}]})", false},
        {"a pid out of range", R"({"version": 1, "boot": "b", "processes": [{"pid": 4294967306, "startTicks": 5,
            "parentPid": 1, "parentStartTicks": 0, "lastTotal": 9, "own": 9}]})", false},
        {"no list", R"({"version": 1, "boot": "b", "processes": {}})", false},
        {"not JSON", "version 1", false},
        {"keys it does not know, whatever they hold", R"({"version": 1, "note": {"a": [1, {"pid": -1}]}, "boot": "b",
            "processes": [{"pid": 10, "startTicks": 5, "parentPid": 1, "parentStartTicks": 0, "lastTotal": 9,
            "own": 9, "name": ["sh", null]}], "more": [[]]})", true},
        {"a field missing", R"({"version": 1, "boot": "b", "processes": [{"pid": 10, "startTicks": 5, "parentPid": 1,
            "parentStartTicks": 0, "lastTotal": 9}]})", false},
        {"a fraction", R"({"version": 1, "boot": "b", "processes": [{"pid": 10, "startTicks": 5.5, "parentPid": 1,
            "parentStartTicks": 0, "lastTotal": 9, "own": 9}]})", false},
        {"a number as text", R"({"version": "1", "boot": "b", "processes": []})", false},
        {"a process that is not an object", R"({"version": 1, "boot": "b", "processes": [10]})", false},
        {"pid 0", R"({"version": 1, "boot": "b", "processes": [{"pid": 0, "startTicks": 5, "parentPid": 1,
            "parentStartTicks": 0, "lastTotal": 9, "own": 9}]})", false},
        {"cut short", R"({"version": 1, "boot": "b", "processes": [)" + good, false},
    };
    for (const auto& c : cases) EXPECT_EQ(OwnWriteCounters::restore(c.text, "b").has_value(), c.reads) << c.what;
}

TEST(HostProcessTable, QuestionOutsideAListingTakesEndedChildrenOff)
{
    FakeProc proc;
    proc.add(10, statLine(10, "sh", 5), "write_bytes: 100\n", "/usr/bin/sh");
    proc.add(20, statLine(20, "cc", 9, 10), "write_bytes: 40\n", "/usr/bin/cc");
    const auto table = openTable(proc.folder.path());
    table->processIdentifiers();
    EXPECT_EQ(table->bytesWritten(10), 100u);
    EXPECT_EQ(table->bytesWritten(20), 40u);
    fs::remove_all(proc.folder / "20");
    TestSupport::writeFile(proc.folder / "10" / "io", "write_bytes: 145\n");
    // The table finds by itself that 20 is gone: a rise of 45, less the compiler's 40, leaves 5.
    EXPECT_EQ(table->bytesWritten(10), 105u) << "read afresh, without a listing";
    EXPECT_EQ(table->startMicroseconds(10), 1'700'000'000'000'000u + 5'000'000u / static_cast<std::uint64_t>(::sysconf(_SC_CLK_TCK)));
}
