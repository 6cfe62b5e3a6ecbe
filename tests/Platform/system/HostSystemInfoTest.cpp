/*
 * Tests the reading of Linux's /proc figures in three stages. First the static parsers get fixed
 * text, where a missing or malformed figure must give no value instead of a zero. Then an object
 * is pointed at a temporary folder laid out like /proc, which shows that it picks the right files
 * and combines their figures. Last, an object with the default folder reads the running computer,
 * where only bounds and differences can be checked. The two sample texts below serve both the
 * parser tests and the folder test.
 */
#include "Platform/system/HostSystemInfo.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include <unistd.h>

using Platform::HostSystemInfo;
using Platform::SystemInfo;
namespace fs = std::filesystem;

namespace {

// Used swap follows from this as 8388604 - 6291452 = 2097152 kB. SwapCached also begins with
// "Swap" but must not enter the sum.
const char* meminfo = "MemTotal:       16303580 kB\n"
                      "MemFree:         1234567 kB\n"
                      "SwapCached:         1024 kB\n"
                      "SwapTotal:       8388604 kB\n"
                      "SwapFree:        6291452 kB\n"
                      "Dirty:              120 kB\n";

// Splitting this at blanks from the start would cut the name into three pieces and shift every
// later field by two, so counting has to begin after the last closing parenthesis. From there
// utime is the 12th field, stime the 13th and starttime the 20th.
const char* selfStat = "4242 (my (odd) name) S 1 4242 4242 0 -1 4194560 5000 0 0 0 "
                       "250 130 0 0 20 0 4 0 123456 1000000 2000 18446744073709551615 1 1 0 0 0 0 0 0 0 0 0 0 17 3 0 0";

} // namespace

TEST(HostSystemInfo, SwapFromMeminfoAndFromTheSwapTable)
{
    EXPECT_EQ(HostSystemInfo::parseMeminfoSwap(meminfo), (SystemInfo::Swap{8'388'604ull * 1024u, 2'097'152ull * 1024u}));
    // A computer without swap is a valid answer of zero, unlike the missing or unreadable lines
    // below, which give no value.
    EXPECT_EQ(HostSystemInfo::parseMeminfoSwap("SwapTotal: 0 kB\nSwapFree: 0 kB\n"), (SystemInfo::Swap{0, 0}));
    // More free than total must give 0 used; a plain unsigned subtraction would wrap round to a
    // huge number.
    EXPECT_EQ(HostSystemInfo::parseMeminfoSwap("SwapTotal: 10 kB\nSwapFree: 20 kB\n"), (SystemInfo::Swap{10'240, 0}));
    EXPECT_FALSE(HostSystemInfo::parseMeminfoSwap("SwapTotal: 10 kB\n"));
    EXPECT_FALSE(HostSystemInfo::parseMeminfoSwap("SwapTotal: many kB\nSwapFree: 1 kB\n"));

    // The kernel writes a blank in a file name as \040, so the name stays one column and the size
    // stays the third.
    const char* table = "Filename\t\t\t\tType\t\tSize\t\tUsed\t\tPriority\n"
                        "/dev/nvme0n1p3                          partition\t8388604\t\t1048576\t\t-2\n"
                        "/swap\\040file                          file\t\t2097148\t\t0\t\t-3\n";
    // Sizes and used amounts are added up over all areas: 8388604 + 2097148 = 10485752 kB in
    // total, 1048576 kB of it used.
    EXPECT_EQ(HostSystemInfo::parseSwaps(table),
              (SystemInfo::Swap{(8'388'604ull + 2'097'148ull) * 1024u, 1'048'576ull * 1024u}));
    // The header alone means that no swap is in use, so the answer is zero; an empty text has no
    // header and gives no value.
    EXPECT_EQ(HostSystemInfo::parseSwaps("Filename\tType\tSize\tUsed\tPriority\n"), (SystemInfo::Swap{0, 0}));
    EXPECT_FALSE(HostSystemInfo::parseSwaps(""));
    EXPECT_FALSE(HostSystemInfo::parseSwaps("/dev/sda3 partition 10 0 -2\n")); // no header
    EXPECT_FALSE(HostSystemInfo::parseSwaps("Filename Type Size Used Priority\n/dev/sda3 partition ten 0 -2\n"));
}

TEST(HostSystemInfo, CountersOfVmstatStatAndIo)
{
    EXPECT_EQ(HostSystemInfo::parseVmstat("pswpin 12\npswpout 3456\npgfault 7\n", "pswpout"), 3456u);
    EXPECT_FALSE(HostSystemInfo::parseVmstat("pswpin 12\n", "pswpout"));
    // The whole name must match: a counter that merely begins with "pswpout" is a different one.
    EXPECT_FALSE(HostSystemInfo::parseVmstat("pswpout_extra 5\n", "pswpout"));

    EXPECT_EQ(HostSystemInfo::parseBootTime("cpu  1 2 3\nintr 5 6\nbtime 1765612800\nprocesses 9\n"), 1'765'612'800);
    EXPECT_FALSE(HostSystemInfo::parseBootTime("cpu 1 2 3\n"));
    // A negative boot time is refused instead of being taken as a date before 1970.
    EXPECT_FALSE(HostSystemInfo::parseBootTime("btime -5\n"));

    // The result must come from write_bytes, what was sent towards storage, and not from wchar,
    // which also counts writes that never get there.
    EXPECT_EQ(HostSystemInfo::parseIoWrites("rchar: 1\nwchar: 2\nread_bytes: 3\nwrite_bytes: 4096\n"), 4096u);
    EXPECT_FALSE(HostSystemInfo::parseIoWrites("rchar: 1\n"));

    // The first number is the uptime; the second is idle time and is ignored.
    EXPECT_EQ(HostSystemInfo::parseUptime("8682.38 2405.27\n"), 8682.38);
    EXPECT_FALSE(HostSystemInfo::parseUptime(""));
    EXPECT_FALSE(HostSystemInfo::parseUptime("soon 1\n"));
}

TEST(HostSystemInfo, ProcessTimesCountFieldsAfterTheName)
{
    // The name holds blanks and parentheses; utime 250, stime 130, starttime 123456.
    EXPECT_EQ(HostSystemInfo::parseProcessStat(selfStat), (HostSystemInfo::StatTimes{250, 130, 123'456}));
    // The text ends before the times are reached, so there must be no value and no reading past
    // the end.
    EXPECT_FALSE(HostSystemInfo::parseProcessStat("4242 (cut) S 1 2 3"));
    EXPECT_FALSE(HostSystemInfo::parseProcessStat("no name at all"));
    EXPECT_FALSE(HostSystemInfo::parseProcessStat("4242 (x)"));
}

TEST(HostSystemInfo, MemoryPressureFromStallFigures)
{
    // The ten-second averages of both lines are taken; the longer averages and the totals are
    // ignored.
    EXPECT_EQ(HostSystemInfo::parsePressure("some avg10=12.50 avg60=3.00 avg300=1.00 total=99\n"
                                            "full avg10=0.75 avg60=0.10 avg300=0.00 total=7\n"),
              (HostSystemInfo::Pressure{12.5, 0.75}));
    // A missing "full" line counts as 0, but without a "some" line, as below, there is no reading
    // at all.
    EXPECT_EQ(HostSystemInfo::parsePressure("some avg10=1.00 avg60=0.00 avg300=0.00 total=1\n"),
              (HostSystemInfo::Pressure{1.0, 0.0}));
    EXPECT_FALSE(HostSystemInfo::parsePressure(""));
    EXPECT_FALSE(HostSystemInfo::parsePressure("full avg10=1.00\n"));
    EXPECT_FALSE(HostSystemInfo::parsePressure("some avg10=lots avg60=0.00\n"));

    struct Case {
        double some, full;
        int level;
    };
    // The pairs sit on both sides of each limit. Warning begins at 10 for some or 1 for full, so 3
    // / 1 is already a warning. Critical hangs on full reaching 10: 60 / 9.99 stays a warning,
    // while 20 / 10 is critical.
    const std::vector<Case> cases{
        {0, 0, SystemInfo::pressureNormal},      {9.99, 0.99, SystemInfo::pressureNormal},
        {10, 0, SystemInfo::pressureWarning},    {3, 1, SystemInfo::pressureWarning},
        {60, 9.99, SystemInfo::pressureWarning}, {20, 10, SystemInfo::pressureCritical},
        {100, 100, SystemInfo::pressureCritical},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(HostSystemInfo::pressureLevel({c.some, c.full}), c.level) << c.some << " / " << c.full;
    }
}

TEST(HostSystemInfo, ReadsAFolderLaidOutLikeProc)
{
    TestSupport::TemporaryFolder proc;
    fs::create_directories(proc / "self");
    // The folder stays empty at first, so the missing pressure file can be tested before one is
    // written.
    fs::create_directories(proc / "pressure");
    TestSupport::writeFile(proc / "meminfo", meminfo);
    TestSupport::writeFile(proc / "vmstat", "pswpout 1000\n");
    TestSupport::writeFile(proc / "stat", "cpu 1\nbtime 1765612800\n");
    TestSupport::writeFile(proc / "self" / "io", "write_bytes: 8192\n");
    TestSupport::writeFile(proc / "self" / "stat", selfStat);
    // The uptime is set 30 s after the start time in the sample. At 100 ticks a second the process
    // started at 1234.56 s and the uptime reads 1264.56 s. Using the real tick rate keeps the age
    // at 30 s on any system.
    TestSupport::writeFile(proc / "uptime", std::to_string(123456.0 / HostSystemInfo::ticksPerSecond() + 30.0) + " 0\n");
    HostSystemInfo system(proc.path().string());

    EXPECT_EQ(system.swapUsage(), (SystemInfo::Swap{8'388'604ull * 1024u, 2'097'152ull * 1024u}));
    EXPECT_EQ(system.swappedOutPages(), 1000u);
    EXPECT_EQ(system.bootTime(), Support::dateFromUnixSeconds(1'765'612'800));
    EXPECT_EQ(system.ownBytesWritten(), 8192u);
    const auto times = system.ownTimes();
    ASSERT_TRUE(times);
    // User and system time together, 250 + 130 = 380 ticks, which is 3.8 s at 100 ticks a second.
    EXPECT_DOUBLE_EQ(times->cpuSeconds, 380.0 / HostSystemInfo::ticksPerSecond());
    EXPECT_NEAR(times->aliveSeconds, 30.0, 0.01);
    // A kernel without pressure-stall figures gives no level; the sampler takes it as normal.
    EXPECT_FALSE(system.memoryPressureLevel());
    TestSupport::writeFile(proc / "pressure" / "memory", "some avg10=15.00 avg60=0 avg300=0 total=0\n");
    // The same object sees the new file, so the figure must be read afresh on each call. With some
    // at 15 and no full line, the level is a warning.
    EXPECT_EQ(system.memoryPressureLevel(), SystemInfo::pressureWarning);

    // Without meminfo the swap table answers.
    fs::remove(proc / "meminfo");
    TestSupport::writeFile(proc / "swaps", "Filename Type Size Used Priority\n/dev/sda3 partition 100 25 -2\n");
    EXPECT_EQ(system.swapUsage(), (SystemInfo::Swap{102'400, 25'600}));

    HostSystemInfo nothing((proc / "missing").string());
    // One value from any of the six calls would make the whole expression true, so this passes
    // only if none of them answers.
    EXPECT_FALSE(nothing.swapUsage() || nothing.swappedOutPages() || nothing.memoryPressureLevel() ||
                 nothing.bootTime() || nothing.ownBytesWritten() || nothing.ownTimes());
}

// The process's age grows with the time that passes: two readings 0.2 s
// apart differ by that time, give or take what /proc counts in (a clock tick
// for the start, a hundredth of a second for the uptime). A process younger
// than one tick reads as 0 s old, so only the difference is exact.
TEST(HostSystemInfo, ThisProcessAgesAsTimePasses)
{
    HostSystemInfo system;
    const auto ticks = ::sysconf(_SC_CLK_TCK);
    ASSERT_GT(ticks, 0);
    // At 100 ticks a second this is 0.01 + 0.01 = 0.02 s, the error allowed for a single reading.
    const double resolution = 1.0 / static_cast<double>(ticks) + 0.01;
    const auto seconds = [](auto duration) { return std::chrono::duration<double>(duration).count(); };

    // Clock readings on both sides of each call bound the true time between the two samples,
    // however long the sleep or a call really takes on a busy computer.
    const auto beforeFirst = std::chrono::steady_clock::now();
    const auto first = system.ownTimes();
    const auto afterFirst = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const auto beforeSecond = std::chrono::steady_clock::now();
    const auto second = system.ownTimes();
    const auto afterSecond = std::chrono::steady_clock::now();
    ASSERT_TRUE(first && second);

    const double grown = second->aliveSeconds - first->aliveSeconds;
    // Both readings may be off, hence twice the resolution. The shortest possible gap runs from
    // the end of the first call to the start of the second, the longest from the start of the
    // first to the end of the second.
    EXPECT_GE(grown, seconds(beforeSecond - afterFirst) - 2 * resolution);
    EXPECT_LE(grown, seconds(afterSecond - beforeFirst) + 2 * resolution);
    EXPECT_GE(second->aliveSeconds, seconds(beforeSecond - afterFirst) - resolution) << "it lived through the wait at least";
}

TEST(HostSystemInfo, FiguresOfThisComputerArePlausible)
{
    HostSystemInfo system;
    const auto now = std::chrono::system_clock::now();

    const auto boot = system.bootTime();
    // Without a boot time the checks here and at the end of the test would read an empty value, so
    // the test stops.
    ASSERT_TRUE(boot) << "/proc/stat has no btime";
    EXPECT_LT(*boot, now);
    // A lower bound catches a time that was read as zero or in the wrong unit, which would land
    // near 1970.
    EXPECT_GT(*boot, *Support::parseIsoDate("2000-01-01T00:00:00Z"));

    const auto swap = system.swapUsage();
    ASSERT_TRUE(swap);
    EXPECT_LE(swap->usedBytes, swap->totalBytes);
    // Only the presence of the counter is tested; a count of 0 is fine on a computer that has
    // never swapped.
    EXPECT_TRUE(system.swappedOutPages());

    const auto page = system.pageSize();
    EXPECT_GE(page, 4096u);
    // Clearing the lowest set bit leaves zero only for a power of two: 4096 & 4095 is 0.
    EXPECT_EQ(page & (page - 1), 0u);

    // The level may be absent, as not every kernel offers stall figures, so its value is checked
    // only when there is one.
    if (const auto level = system.memoryPressureLevel()) {
        EXPECT_TRUE(*level == SystemInfo::pressureNormal || *level == SystemInfo::pressureWarning ||
                    *level == SystemInfo::pressureCritical)
            << *level;
    }

    // This test process: started after the computer did, and busy for no longer than it lived on every core.
    const auto times = system.ownTimes();
    ASSERT_TRUE(times);
    EXPECT_GE(times->aliveSeconds, 0.0);
    EXPECT_GE(times->cpuSeconds, 0.0);
    // The second of slack covers the time since `now` was taken, at the top of the test, and the
    // rounding of the figures.
    EXPECT_LE(times->aliveSeconds, std::chrono::duration<double>(now - *boot).count() + 1.0);
    // hardware_concurrency may return 0 when the number is unknown; taking at least 1 keeps the
    // bound from falling to zero. The added second does the same for a process so young that its
    // age reads as 0.
    EXPECT_LE(times->cpuSeconds,
              (times->aliveSeconds + 1.0) * static_cast<double>(std::max(1u, std::thread::hardware_concurrency())));
    EXPECT_TRUE(system.ownBytesWritten()) << "/proc/self/io cannot be read";
}
