#include "Platform/processes/HostProcessTable.h"

#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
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

    FakeProc() { TestSupport::writeFile(folder / "stat", "cpu  1 2 3\nbtime 1700000000\nprocesses 99\n"); }

    void add(int pid, const std::string& stat, const std::optional<std::string>& io, const std::optional<std::string>& exe)
    {
        const fs::path entry = folder / std::to_string(pid);
        fs::create_directories(entry);
        TestSupport::writeFile(entry / "stat", stat);
        if (io) TestSupport::writeFile(entry / "io", *io);
        if (exe) fs::create_symlink(*exe, entry / "exe");
    }
};

std::string statLine(int pid, const std::string& name, std::uint64_t startTicks)
{
    // pid (comm) state ppid pgrp session tty tpgid flags minflt cminflt majflt cmajflt utime stime
    // cutime cstime priority nice threads itrealvalue starttime vsize …
    return std::to_string(pid) + " (" + name + ") S 1 1 1 0 -1 4194560 100 0 0 0 5 3 0 0 20 0 1 0 " +
           std::to_string(startTicks) + " 1000 200 18446744073709551615\n";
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

    const auto started = table->startMicroseconds(self);
    ASSERT_TRUE(started.has_value());
    const auto now = std::chrono::duration_cast<std::chrono::microseconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
    // Started before now, and (the boot time being whole seconds) not more than a second after it.
    EXPECT_LE(*started, static_cast<std::uint64_t>(now) + 1'000'000u);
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
    const long hz = ::sysconf(_SC_CLK_TCK);
    // A command name with spaces and parentheses; the start is 2.5 s after boot.
    proc.add(42, statLine(42, "we(ird) name) x", static_cast<std::uint64_t>(hz * 5 / 2)),
             "rchar: 10\nwchar: 20\nsyscr: 1\nsyscw: 2\nread_bytes: 4096\nwrite_bytes: 73728\ncancelled_write_bytes: 4096\n",
             "/opt/tool/bin/run (deleted)");
    proc.add(43, statLine(43, "kworker/0:1", 7), "write_bytes: 0\n", std::nullopt);
    proc.add(44, statLine(44, "noio", 1), std::nullopt, "/usr/bin/x");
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

TEST(HostProcessTable, RefusesAFolderWithoutBootTime)
{
    TestSupport::TemporaryFolder folder;
    TestSupport::writeFile(folder / "stat", "cpu 1 2 3\n");
    EXPECT_FALSE(HostProcessTable::open(folder.path()).ok());
    EXPECT_FALSE(HostProcessTable::open((folder / "missing").string()).ok());
}
